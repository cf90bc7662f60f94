/*
 * Runs the decoding of a compressed LUT file as a state machine that can pause and resume. The
 * first Read splits the file into temporary ones and sets up the streams; then Step advances
 * through headers, frames, scans, rows and MCUs until a requested stop point or the end. The state
 * goes from fresh through decoding to complete, and an error during Read makes it failed. Output
 * is possible only once complete, while reTestNear throws the progress away and starts afresh.
 * Errors are thrown inside and turned into return values by ExceptionStack.
 */
#include "vorkel/interface/jpeg.hpp"

#include <cstdio>
#include <new>

#include "tools/report.hpp"
#include "vorkel/boxes/checksumbox.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/interface/decoder.hpp"
#include "vorkel/interface/splitfiles.hpp"
#include "vorkel/io/checksum.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "interface/jpeg";
constexpr char kRead[] = "JPEG::ReadInternal";

// Counted for each channel and plane: the third attempt for the same pair is refused.
constexpr int kMaxRetries = 2;

}  // namespace

JPEG::JPEG() = default;
JPEG::~JPEG() = default;

// The codec holds its own environment, so another one has to allocate and release it.
JPEG* JPEG::Construct(JPG_TagItem* tags) {
  Environ outer(tags);
  void* memory = nullptr;
  if (!ExceptionStack(&outer).Run([&] { memory = outer.AllocVec(sizeof(JPEG)); })) {
    ExceptionStack(&outer).Run([&] { outer.PostLastError(); });
    return nullptr;
  }
  // Built in memory from the outer environment, so Destruct has to call the destructor itself
  // before it frees the block.
  JPEG* jpeg = new (memory) JPEG;
  jpeg->doConstruct(outer);
  return jpeg;
}

void JPEG::Destruct(JPEG* jpeg) {
  if (!jpeg) return;
  // Releases the decoder, streams and files while env_, from which they were allocated, still
  // exists.
  jpeg->doDestruct();
  Environ outer(jpeg->env_);
  jpeg->~JPEG();
  outer.FreeVec(jpeg);
}

// The streams go before files_, whose file handles they were given. The plain pointers own nothing
// and would dangle once the decoder is gone, so they are cleared too. retries_ is left alone,
// because its limit has to hold across restarts.
void JPEG::doDestruct() {
  decoder_.reset();
  sub_streams_ = {};
  header_stream_.reset();
  files_.reset();
  plane_ = 0;
  image_ = nullptr;
  frame_ = nullptr;
  scan_ = nullptr;
  row_started_ = false;
}

int JPEG::Read(JPG_TagItem* tags) {
  if (ExceptionStack(&env_).Run([&] { ReadInternal(tags); })) return 1;
  state_ = State::kFailed;
  // Kept so that each later Read throws the same error again instead of going on with a
  // half-decoded image.
  failure_ = env_.LastErrorOf();
  // The temporary files go at once. The objects stay with their owners until the codec is
  // destroyed, and no scan is left for reTestNear to take up again.
  files_.reset();
  scan_ = nullptr;
  return 0;
}

void JPEG::ReadInternal(JPG_TagItem* tags) {
  if (state_ == State::kFailed) env_.Throw(failure_);
  if (state_ == State::kFresh) StartDecoding(tags);
  const int32_t stop_flags = TagList(tags).DataOf(DecodeTagStopFlags);
  // The flag is tested after the step, so a resumed read moves on at least one step before it can
  // stop again. Steps that return 0 never stop the loop.
  while (state_ == State::kDecoding && !(Step(tags) & stop_flags)) {
  }
}

void JPEG::StartDecoding(JPG_TagItem* tags) {
  // Must come first: SplitFiles relies on a geometry that has passed this check.
  LutGeometry(tags).CheckDecodable(&env_, kRead);
  auto* hook = TagList(tags).PointerOf<JPG_Hook>(StreamTagHook);
  if (!hook) Fail(ErrorNotDefined, kRead, "no IOHook defined to read the data from");
  // Creates files_, from which the header stream is opened below.
  InternalDecReMapBitstream(tags);

  decoder_ = MakeOwned<Decoder>(&env_, &env_);
  for (auto& stream : sub_streams_) {
    stream =
        MakeOwned<IOStream>(&env_, &env_, hook, nullptr, IOStream::kDefaultBufferSize, 0u, nullptr);
  }
  header_stream_ = MakeOwned<IOStream>(&env_, &env_, tags);
  header_stream_->setHookData(files_->OpenHeaders());
  state_ = State::kDecoding;
}

void JPEG::InternalDecReMapBitstream(JPG_TagItem* tags) {
  constexpr const char* kObject = "JPEG::InternalDecReMapBitstream";
  auto* input = TagList(tags).PointerOf<std::FILE>(StreamTagHandle);
  const auto* path = TagList(tags).PointerOf<const char>(LutTagBitstreamFile);
  if (!input) {
    Fail(ErrorMissingArgument, kObject, "the handle of the compressed LUT file is missing");
  }
  // The path is needed besides the handle because the temporary files are named after it.
  if (!path) Fail(ErrorMissingArgument, kObject, "the path of the compressed LUT file is missing");
  files_.emplace(&env_, path, LutGeometry(tags));
  files_->Split(input);
}

// Does the next thing that is due, and returns the stop flag of the point it has reached.
int32_t JPEG::Step(const JPG_TagItem* tags) {
  // True at the start of each plane, since EndScan clears image_ in between. The decoder then
  // hands out the same image again.
  if (!image_) {
    int unused = 0;
    image_ = decoder_->ParseHeaderIncremental(header_stream_.get(), unused);
    if (plane_ == 0) {
      image_->InstallDefaultCfg(tags);  // a resumed read need not repeat the geometry
    }
    return StopAfterHeader;
  }
  if (!frame_) {
    StartFrame(tags);
    return StopAfterFrameStart;
  }
  // Without a new scan the step reports the frame start again, and the next step retries.
  if (!scan_) return StartScan() ? StopAfterScanStart : StopAfterFrameStart;
  if (row_started_) {
    // A false result means the row is used up; the next step then tries to start another.
    row_started_ = scan_->ParseMCU();
    return row_started_ ? StopAfterMCU : 0;
  }
  row_started_ = scan_->StartMCURow();
  if (row_started_) return StopAfterMCURow;
  // No further row, so the scan is over.
  EndScan();
  return 0;
}

// Every plane gets the same frame.
void JPEG::StartFrame(const JPG_TagItem* tags) {
  frame_ = image_->StartParseFrame(header_stream_.get());
  frame_->SettingChannelWidth(TagList(tags).DataOf(LutTagChannelWidthFlag) != 0);
  frame_->setPlaneIdx(plane_);
  // Reading the index back catches a frame that has not taken on the plane now due.
  if (frame_->PlaneIdxOf() != plane_) {
    Fail(ErrorMalformedStream, kRead,
         "Malformed stream - The decoding sequence of the plane is incorrect.");
  }
  decoder_->ParseTags(tags);
}

bool JPEG::StartScan() {
  scan_ = frame_->StartParseScan(image_->InputStreamOf(header_stream_.get()), image_->ChecksumOf());
  if (!scan_) return false;

  frame_->SetBACParalNum(plane_);
  // Entries beyond the scan's sub-stream count stay null.
  ByteStream* streams[kMaxSubStreams] = {};
  for (int m = 0; m < scan_->getParalNumber(); ++m) {
    IOStream& stream = *sub_streams_[m];
    // This has to happen before the handle is changed, while the buffered bytes still belong to
    // the old file.
    stream.SkipBytes(stream.RemainingBytes());  // the padding of the previous scan
    stream.setHookData(files_->OpenSubStream(plane_, frame_->CurrentChannelOf(), m));
    streams[m] = &stream;
  }
  frame_->SetDecBACStream(streams, image_->ChecksumOf());
  return true;
}

// Decides what comes next. With depth 3 and 2 planes, channels 0 and 1 keep the frame and only
// need a new scan. After channel 2 plane_ becomes 1, and clearing image_ and frame_ makes Step
// parse the header again. After the last channel of plane 1 plane_ reaches 2 and decoding stops.
void JPEG::EndScan() {
  frame_->EndParseScan();
  frame_->FinishPlane();

  const int channel = frame_->CurrentChannelOf();
  // Uses plane_ before it is advanced below.
  files_->RemoveScan(plane_, channel);
  scan_ = nullptr;
  if (channel + 1 < image_->DepthOf()) return;
  if (++plane_ < image_->PlaneNumOf()) {
    image_ = nullptr;
  } else {
    frame_->SettingLutWidth();
    StopDecoding();
  }
  frame_ = nullptr;
}

void JPEG::StopDecoding() {
  files_.reset();
  image_->ResetToFirstFrame();
  const ChecksumBox* expected = image_->TablesOf()->ChecksumOf();
  const Checksum* found = image_->ChecksumOf();
  // Compared only if both checksums exist. A mismatch is just a warning, and decoding still ends
  // as complete.
  if (expected && found && expected->ValueOf() != found->ValueOf()) {
    Warning(
        ErrorChecksumMismatch, "Frame::StopDecoding",
        "Found a mismatching checksum of the legacy stream, HDR reconstructed image may be wrong");
  }
  state_ = State::kComplete;
}

// Returns 1 on success and 0 on an error. Unlike in Read, an error leaves the state as it was, so
// the output can be tried again.
int JPEG::DisplayDecLut(JPG_TagItem* tags) {
  return ExceptionStack(&env_).Run([&] { InternalDisplayDecLut(tags); });
}

void JPEG::InternalDisplayDecLut(JPG_TagItem* tags) {
  if (state_ != State::kComplete) {
    Fail(ErrorNotDefined, "JPEG::InternalDisplayDecLut", "no image loaded that could be displayed");
  }
  const TagList list(tags);
  const char* paths[kMaxChannels] = {list.PointerOf<const char>(LutTagOutputFile0),
                                     list.PointerOf<const char>(LutTagOutputFile1),
                                     list.PointerOf<const char>(LutTagOutputFile2)};
  image_->writeLut(paths);
}

int JPEG::LastError(const char*& reason) { return env_.LastException(reason); }

int JPEG::reTestNear(int plane) {
  return ExceptionStack(&env_).Run([&] {
    constexpr const char* kObject = "JPEG::reTestNear";
    if (!scan_) Fail(ErrorNotDefined, kObject, "there is no scan to try again");
    if (plane < 0 || plane >= kMaxPlanes) Fail(ErrorOutOfRange, kObject, "there is no such plane");
    // The channel is read from frame_, which doDestruct clears, so counting comes before the
    // restart.
    int& retries = retries_[frame_->CurrentChannelOf()][plane];
    if (retries >= kMaxRetries) {
      Fail(ErrorInvalidRequest, kObject,
           "The lut cannot be used. No near value can satisfy the lut.");
    }
    ++retries;
    doDestruct();
    // The next Read splits the file again and therefore needs the complete tags once more.
    state_ = State::kFresh;
    std::printf("HW performance constraint remapping near.\n");
  });
}

}  // namespace vorkel
