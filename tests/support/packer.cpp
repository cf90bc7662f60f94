/*
 * Compresses tables into the packed file and works out what a decoder will get back. Pack splits
 * each table by columns into planes, turns the later planes into residuals against the plane
 * before, and hands them to PackPlane. That predicts and quantises sample by sample and deals the
 * errors to the sub-stream writers. AppendRows finally interleaves the finished sub-streams row by
 * row. Encoder and decoder must predict from the same values, so reconstructions replace the
 * samples throughout.
 */
#include "support/packer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <random>
#include <stdexcept>

namespace vorkel::test {
namespace {

constexpr size_t kUnit = 16;

// Near-lossless quantiser with errors wrapped modulo range. A tolerance of 1 at 8 bits gives step
// 3 and range 257 / 3 + 1 = 86, so coded errors run from -43 to 42. The member order matters,
// since step and range are computed from the members above them.
struct Quantizer {
  Quantizer(int tolerance, int precision) : near(tolerance), max((1 << precision) - 1) {}

  // Replaces the sample by its reconstruction, and returns the error to be coded.
  int Quantize(uint8_t& sample, int prediction) const {
    const int difference = sample - prediction;
    const int error = (difference + (difference > 0 ? near : -near)) / step;
    const int upper = (range + 1) / 2;
    const int coded = error < upper - range ? error + range
                      : error >= upper      ? error - range
                                            : error;
    // Undoes the wrap as a decoder would. Sample 245 with prediction 5 gives error 80, coded as
    // -6; 5 - 18 = -13 lies below -1, and adding 86 * 3 restores 245.
    int value = prediction + coded * step;
    if (value < -near) value += range * step;
    if (value > max + near) value -= range * step;
    sample = static_cast<uint8_t>(std::clamp(value, 0, max));
    return coded;
  }

  int near, max;
  int step = 2 * near + 1;
  int range = (max + 2 * near) / step + 1;
};

// Codes the errors of one sub-stream with an adaptive Golomb parameter. The queue delays it: a
// parameter computed in one Write is used 11 calls later, so the first 12 errors use the initial
// one. The queue is filled from n_ and a_ and must be declared after them.
class SubStreamWriter {
 public:
  SubStreamWriter(Environ* env, int range)
      : sink_(env),
        escape_bits_(std::max<int>(1, std::bit_width<unsigned>(range - 1))),
        a_(std::max(2, (range + 32) / 64)),
        parameters_(11, Parameter()) {
    engine_.init(&sink_, nullptr);
    engine_.setBinCountingEnableFlag(true);
    for (ContextModel& model : models_) model.init(0, 10);
  }

  void Write(int error, int limit) {
    // Interleaves the signs: 0, -1, 1, -2, 2 become 0, 1, 2, 3, 4. With k = 1, error -3 becomes 5,
    // sent as the prefix 0 0 1 and the suffix bit 1.
    const int mapped = error < 0 ? -2 * error - 1 : 2 * error;
    const int k = parameters_.front(), escape = limit - escape_bits_ - 1;
    const int prefix = std::min(mapped >> k, escape);
    for (int i = 0; i <= prefix; ++i) {
      if (i < std::ssize(models_)) {
        engine_.encodeBin(i == prefix, models_[i]);
      } else {
        engine_.encodeBinEP(i == prefix);
      }
    }
    // A prefix that reaches the escape length says nothing exact about the value, so the value
    // less one follows in full.
    const int suffix = prefix < escape ? mapped : mapped - 1;
    for (int bit = prefix < escape ? k : escape_bits_; bit-- > 0;)
      engine_.encodeBinEP(suffix >> bit & 1);

    parameters_.pop_front();
    parameters_.push_back(Parameter());
    a_ += std::abs(error);
    // Halving both sums keeps their ratio and lets recent errors weigh more.
    if (n_ == 64) a_ /= 2, n_ /= 2;
    ++n_;
  }

  Bytes Finish() {
    engine_.flush();
    return sink_.Written();
  }

 private:
  int Parameter() const {
    int k = 0;
    while (n_ << k < a_) ++k;
    return k;
  }

  ByteSink sink_;
  TEncBinCABAC engine_;
  std::array<ContextModel, 8> models_;
  int escape_bits_;
  int n_ = 1, a_;
  std::deque<int> parameters_;
};

void Pad(Bytes& bytes) { bytes.resize((bytes.size() + kUnit - 1) / kUnit * kUnit); }

// For each value of the reference plane, the mean step from it to the plane.
Bytes OffsetsBetween(const Bytes& reference, const Bytes& plane) {
  std::array<int64_t, 256> sums{}, counts{};
  for (size_t i = 0; i < plane.size(); ++i) {
    sums[reference[i]] += plane[i] - reference[i];
    ++counts[reference[i]];
  }
  Bytes offsets(256);
  // Values that the reference never takes get 0. The mean is stored as a signed byte, which
  // AddPrediction casts back.
  for (int v = 0; v < 256; ++v)
    offsets[v] = static_cast<uint8_t>(counts[v] ? sums[v] / counts[v] : 0);
  return offsets;
}

void AddPrediction(Bytes& plane, int sign, const Bytes& reference, const Bytes& offsets) {
  for (size_t i = 0; i < plane.size(); ++i) {
    // Subtracting 128 centres the residual: sample 100, reference 98 and offset 2 leave 128. Sign
    // +1 reverses this unless the clamp has cut the residual.
    const int prediction = reference[i] + static_cast<int8_t>(offsets[reference[i]]) - 128;
    plane[i] = static_cast<uint8_t>(std::clamp(plane[i] + sign * prediction, 0, 255));
  }
}

// Deals every sub-stream evenly over the rows.
void AppendRows(Bytes& file, std::vector<Bytes>& streams, size_t height) {
  for (Bytes& stream : streams) Pad(stream);
  for (size_t y = 0; y < height; ++y) {
    Bytes lengths, chunks;
    for (const Bytes& stream : streams) {
      const size_t units = stream.size() / kUnit;
      // Rounding down both bounds leaves no gap between rows: 5 units over 2 rows are dealt as 2
      // and 3.
      const size_t first = units * y / height, end = units * (y + 1) / height;
      if (end - first > 255) throw std::length_error("a row takes too many bytes");
      lengths.push_back(static_cast<uint8_t>(end - first));
      chunks.insert(chunks.end(), stream.data() + first * kUnit, stream.data() + end * kUnit);
    }
    Pad(lengths);
    file = std::move(file) + lengths + chunks;
  }
}

}  // namespace

std::vector<Bytes> PackPlane(Bytes& plane, int width, int sub_streams, int near, int precision) {
  Environ env;
  const Quantizer quantizer(near, precision);
  const int limit = 2 * (std::max(precision, 2) + 8);
  // A deque never moves its elements when it grows, and the writers cannot be copied because their
  // sinks cannot.
  std::deque<SubStreamWriter> writers;
  for (int m = 0; m < sub_streams; ++m) writers.emplace_back(&env, quantizer.range);

  const auto at = [&](int x, int y) -> int {
    if (x < 0) x = 0, --y;  // to the left of a line stands the sample above its first
    return y < 0 ? 128 : plane[y * width + std::min(x, width - 1)];
  };
  for (int i = 0; i < std::ssize(plane); ++i) {
    const int x = i % width, y = i / width;
    // Quantize has already replaced these neighbours by their reconstructions. Above the first row
    // everything counts as 128.
    const int sum = at(x - 2, y) + at(x - 1, y - 1) + at(x, y - 1) + at(x + 1, y - 1);
    writers[x % sub_streams].Write(quantizer.Quantize(plane[i], (sum + 2) / 4), limit);
  }
  std::vector<Bytes> streams;
  for (SubStreamWriter& writer : writers) streams.push_back(writer.Finish());
  return streams;
}

PackedLut Pack(const LutShape& shape, const std::vector<Bytes>& tables) {
  const int planes = static_cast<int>(shape.sub_streams.size());
  PackedLut packed = {Bytes(kUnit), {}};
  for (const Bytes& table : tables) packed.tables.emplace_back(table.size());
  std::vector<Bytes> streams, references(tables.size());
  for (int p = 0; p < planes; ++p) {
    for (size_t c = 0; c < tables.size(); ++c) {
      const int width = shape.widths[c] / planes;
      // Maps a plane index to the table: with 5 planes, plane p holds columns p, p + 5, p + 10 and
      // so on.
      const auto place = [&](int i) {
        return i / width * shape.widths[c] + i % width * planes + p;
      };
      Bytes plane(width * shape.height);
      for (int i = 0; i < std::ssize(plane); ++i) plane[i] = tables[c][place(i)];

      // The offsets come from the plane before it becomes a residual, and from the reconstructed
      // reference.
      const Bytes offsets = p > 0 ? OffsetsBetween(references[c], plane) : Bytes();
      if (p > 0) AddPrediction(plane, -1, references[c], offsets);
      std::ranges::move(
          PackPlane(plane, width, shape.sub_streams[p], shape.near[p], shape.precision),
          std::back_inserter(streams));
      if (p > 0) AddPrediction(plane, +1, references[c], offsets);

      for (int i = 0; i < std::ssize(plane); ++i) packed.tables[c][place(i)] = plane[i];
      references[c] = plane;
      // The first 16 bytes hold the tolerances, three per plane; the offset tables are appended
      // behind them.
      packed.file[3 * p + c] = static_cast<uint8_t>(shape.near[p]);
      packed.file = packed.file + offsets;
    }
  }
  AppendRows(packed.file, streams, shape.height);
  return packed;
}

std::vector<Bytes> MakeTables(const LutShape& shape, int noise) {
  // The default seed makes the noise the same on every run.
  std::minstd_rand random;
  const int max = (1 << shape.precision) - 1;
  std::vector<Bytes> tables;
  for (const int width : shape.widths) {
    Bytes& table = tables.emplace_back();
    const auto phase = static_cast<double>(tables.size());
    for (int y = 0; y < shape.height; ++y) {
      const double swing = 0.3 * std::cos(y / 170.0);
      for (int x = 0; x < width; ++x) {
        const auto wave = static_cast<int>(max * (0.5 + swing * std::sin(x / 230.0 + phase)));
        const int grain = static_cast<int>(random() % (2 * noise + 1)) - noise;
        table.push_back(static_cast<uint8_t>(std::clamp(wave + grain, 0, max)));
      }
    }
  }
  return tables;
}

std::string LutShape::Options() const {
  using std::to_string;
  std::string options = "-enc 0 -depth " + to_string(widths.size()) + " -planeNum " +
                        to_string(sub_streams.size()) + " -prec " + to_string(precision) +
                        " -lut0h " + to_string(height);
  for (size_t c = 0; c < widths.size(); ++c) {
    const std::string prefix = " -lut" + to_string(c);
    options += prefix + "w " + to_string(widths[c]);
    // The sub-stream counts are repeated for each channel, because the shape has one list for all.
    for (size_t p = 0; p < sub_streams.size(); ++p) {
      options += prefix + "paral" + to_string(p) + " " + to_string(sub_streams[p]);
    }
  }
  return options;
}

}  // namespace vorkel::test
