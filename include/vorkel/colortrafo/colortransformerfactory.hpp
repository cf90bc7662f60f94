#pragma once

#include <array>
#include <memory>

#include "vorkel/boxes/decorrelationtype.hpp"
#include "vorkel/colortrafo/integertrafo.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

class Box;
class Frame;
class MergingSpecBox;
class Tables;
class ToneMapperBox;

// Chooses, sets up and owns the colour transformer of a codestream. Everything that it builds
// stays until the factory is destroyed, even where a later build replaces it as the built one.
class ColorTransformerFactory : public JKeeper {
 public:
  explicit ColorTransformerFactory(Tables* tables);
  ~ColorTransformerFactory();

  // Never null. Once a call has succeeded, all later ones give its transformer. `residual` and
  // `specs` may be null; `keep_coded` leaves YCbCr as it is.
  ColorTrafo* BuildColorTransformer(Frame* frame, Frame* residual, MergingSpecBox* specs,
                                    uint8_t in_bits, uint8_t out_bits, uint8_t pixel_type,
                                    bool encoding, bool keep_coded);

  // The builders give null for a combination they do not have. What they build becomes the
  // factory's transformer. `flags`, `ltrafo` and `rtrafo` are as for YCbCrTrafo.
  ColorTrafo* BuildLSTransformation(uint8_t pixel_type, Frame* frame, Frame* residual,
                                    MergingSpecBox* specs, uint8_t flags, int ltrafo, int rtrafo);
  IntegerTrafo* BuildIntegerTransformation(uint8_t pixel_type, Frame* frame, Frame* residual,
                                           MergingSpecBox* specs, uint8_t flags, int ltrafo,
                                           int rtrafo);
  // Without any matrix, for one to three components.
  template <int count, typename External>
  IntegerTrafo* BuildIntegerTransformationSimple(Frame* frame, Frame* residual, MergingSpecBox*,
                                                 uint8_t flags, int ltrafo, int rtrafo);
  // All that there is for three.
  template <int count, typename External>
  IntegerTrafo* BuildIntegerTransformationExtensive(Frame* frame, Frame* residual,
                                                    MergingSpecBox* specs, uint8_t flags,
                                                    int ltrafo, int rtrafo);
  template <typename External>
  IntegerTrafo* BuildIntegerTransformationFour(Frame* frame, Frame* residual, MergingSpecBox*,
                                               uint8_t flags, int ltrafo, int rtrafo);

  // Gives a transformer its tables and matrices. The residual has `residual_bits` bits, and its
  // samples `fraction` fractional ones.
  void InstallIntegerParameters(IntegerTrafo* trafo, MergingSpecBox* specs, int count,
                                bool encoding, bool residual, uint8_t in_bits, uint8_t out_bits,
                                uint8_t residual_bits, uint8_t fraction, DecorrelationType ltrafo,
                                DecorrelationType rtrafo, DecorrelationType ctrafo);

  // The box with this index, or null. kNoTable gives an identity curve with this rounding.
  ToneMapperBox* FindToneMapping(uint8_t index, uint8_t rounding);

  // The nine entries for Zero, Identity or YCbCr: for decoding, and for encoding.
  static void GetStandardMatrix(DecorrelationType type, int32_t* matrix);
  static void GetInverseStandardMatrix(DecorrelationType type, int32_t* matrix);

 private:
  class Installer;

  template <typename Trafo>
  Trafo* Keep(std::unique_ptr<Trafo> trafo) {
    Trafo* kept = trafo.get();
    if (kept) {
      products_.push_back(std::move(trafo));
      built_ = kept;
    }
    return kept;
  }
  // Sets up a product that has just been kept. Should that fail, the product is not handed out
  // later, and the transformer built before it is the built one again.
  template <typename SetUp>
  void Complete(ColorTrafo* product, ColorTrafo* before, SetUp set_up) {
    built_ = before;
    set_up();
    built_ = product;
  }
  template <typename External>
  ColorTrafo* BuildLossless(Frame* frame);
  template <typename External>
  IntegerTrafo* BuildForDepth(Frame* frame, Frame* residual, MergingSpecBox* specs, uint8_t flags,
                              int ltrafo, int rtrafo);

  Tables* tables_;
  std::array<OwnedList<Box>, 2> identities_;         // by rounding
  EnvVector<std::unique_ptr<ColorTrafo>> products_;  // the last one built last
  ColorTrafo* built_ = nullptr;
};

}  // namespace vorkel
