// A host that is refused memory may make the same request again. The second try must give what
// the request gives when nothing is refused.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

// Two levels of a picture of one component, whose frames are given directly.
struct PyramidCase {
  ScanType low, high;
  bool expand_h, expand_v;
  uint32_t width, height;
};

std::ostream& operator<<(std::ostream& out, const PyramidCase& road) {
  return out << road.low << ' ' << road.high << ' ' << road.expand_h << road.expand_v << ' '
             << road.width << 'x' << road.height;
}

struct Pyramid {
  Pyramid(Environ* env, const PyramidCase& road)
      : image(env),
        main(&image, image.TablesOf(), HierarchicalDHP),
        low(&image, image.TablesOf(), road.low),
        high(&image, image.TablesOf(), road.high) {
    Parse(*image.TablesOf(), FlatSteps(1));
    Shape(main, road.width, road.height);
    Shape(low, road.expand_h ? (road.width + 1) / 2 : road.width,
          road.expand_v ? (road.height + 1) / 2 : road.height);
    Shape(high, road.width, road.height);
    buffer.emplace(&main);
    buffer->AddImageScale(&low, false, false);
    buffer->AddImageScale(&high, road.expand_h, road.expand_v);
    buffer->PrepareForEncoding();
    std::vector<uint32_t> widths = {road.width};
    image.InstallDefaultParameters(widths.data(), road.height, 1, 8, LSNearLossless, 0, false,
                                   false, nullptr, nullptr, 0, nullptr);  // for requests to lie in
  }

  static void Shape(Frame& frame, uint32_t width, uint32_t height) {
    uint8_t sub_streams[1][kMaxPlanes] = {{1}};
    frame.SettingDefaultMarker(&width, height, 8, 1, sub_streams, 1);
    frame.ParseMarker(nullptr);
    frame.SettingLutWidth();
  }

  void Encode(const Picture& source, int32_t last_row) {
    Picture(source).EncodeInto(*buffer, {0, 0, INT32_MAX, last_row});
  }
  void Differences() {
    std::pair<bool, bool> expansion;
    buffer->GenerateDifferentialImage(&high, expansion.first, expansion.second);
    buffer->PrepareForDecoding();
  }
  Picture Decode(const Picture& blank) {
    Picture result = blank;
    result.DecodeFrom(*buffer, RequestOf(image));
    return result;
  }

  Image image;
  Frame main, low, high;
  std::optional<HierarchicalBitmapRequester> buffer;
};

const PyramidCase kPyramids[] = {
    {HuffmanLossless, HuffmanDiffLossless, true, true, 17, 17},
    {HuffmanLossless, HuffmanDiffLossless, false, true, 9, 17},
    {HuffmanLossless, HuffmanDiffLossless, true, false, 17, 9},
    {HuffmanSequential, HuffmanDiffLossless, true, true, 17, 17},
    {HuffmanSequential, HuffmanDiffSequential, true, true, 9, 9},
    {HuffmanSequential, HuffmanDiffSequential, false, true, 9, 17},
};

// One call of a round trip. Where its retry may be refused with ErrorNotDefined, `recover` is what
// the host does then, before it makes the call once more.
struct Call {
  std::function<void(Pyramid&)> make;
  std::function<void(Pyramid&)> recover = nullptr;
};

// The calls of a round trip, in turn. Each of them is made with each of its allocations refused,
// then again, and the round trip finished; the result must be that of the calls with no refusal.
void RefuseEachAllocationOfEachCall(const PyramidCase& road, const std::vector<Call>& calls,
                                    Picture& result, const Picture& blank,
                                    const Picture& expected) {
  for (size_t refused = 0; refused < calls.size(); ++refused) {
    size_t allocations = 0;
    for (size_t k = 0; k <= allocations; ++k) {
      result = blank;
      TestEnviron env;
      Pyramid pyramid(env, road);
      for (size_t i = 0; i < refused; ++i) calls[i].make(pyramid);
      const size_t start = env.allocations;
      if (k == 0) {  // counts them
        calls[refused].make(pyramid);
        allocations = env.allocations - start;
        continue;
      }
      SCOPED_TRACE(testing::Message()
                   << "call " << refused << ", allocation " << k - 1 << " of " << allocations);
      env.failing = start + k - 1;
      EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { calls[refused].make(pyramid); }));
      try {
        calls[refused].make(pyramid);
      } catch (const Exception& error) {
        ASSERT_TRUE(calls[refused].recover) << error.ErrorOf() << ' ' << error.ReasonOf();
        EXPECT_EQ(error.ErrorOf(), ErrorNotDefined);
        calls[refused].recover(pyramid);
        calls[refused].make(pyramid);
      }
      for (size_t i = refused + 1; i < calls.size(); ++i) calls[i].make(pyramid);
      EXPECT_EQ(result.MaxDifference(expected), 0);
    }
  }
}

TEST(Retry, PyramidGoesOnAfterARefusal) {
  for (const PyramidCase& road : kPyramids) {
    SCOPED_TRACE(testing::Message() << road);
    const Picture blank({road.width}, road.height), source = Picture(blank).Paint(8, 50);
    Picture result = blank;
    const auto encode_all = [&](Pyramid& pyramid) { pyramid.Encode(source, INT32_MAX); };
    const std::vector<Call> calls = {
        {[&](Pyramid& pyramid) { pyramid.Encode(source, 7); }},
        {encode_all},
        // The lines written are used up as the differences are made.
        {[&](Pyramid& pyramid) { pyramid.Differences(); },
         [&](Pyramid& pyramid) {
           pyramid.buffer->ResetToStartOfImage();
           encode_all(pyramid);
         }},
        {[&](Pyramid& pyramid) { result = pyramid.Decode(blank); }},
    };
    TestEnviron env;
    Pyramid plain(env, road);
    for (const Call& call : calls) call.make(plain);
    const Picture expected = result;
    if (road.high == HuffmanDiffLossless) {
      EXPECT_EQ(expected.MaxDifference(source), 0);
    }
    RefuseEachAllocationOfEachCall(road, calls, result, blank, expected);
  }
}

}  // namespace
}  // namespace vorkel::test
