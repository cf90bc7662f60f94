/*
 * Looks each mangled name up in the running process, paired with a readable declaration that
 * identifies it when the lookup fails. Nothing is called, so the test covers names alone, and a
 * changed return type would go unnoticed, since these names do not encode it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vorkel::test {
namespace {

// A host built against the declared interface links to these names, so each must be exported
// exactly so: tag lists are writable where the declaration says so, and LastError is no inline
// const accessor; nor are the DCT's constructor and the downsampler's window operations inline.
TEST(Exports, CarryTheDeclaredParameterTypes) {
  // In these names P is a pointer and PK a pointer to const, so adding const to a tag list
  // parameter changes the name: compare Read with ParseTags. A const method begins with _ZNK, as
  // providesLDRImage does and LastError does not. C1 is the constructor of a complete object, C2
  // the one that a derived class calls for its base.
  const std::pair<const char*, const char*> names[] = {
      {"_ZN6vorkel7EnvironC1EPNS_11JPG_TagItemE", "Environ::Environ(JPG_TagItem*)"},
      {"_ZN6vorkel4JPEG9ConstructEPNS_11JPG_TagItemE", "JPEG::Construct(JPG_TagItem*)"},
      {"_ZN6vorkel4JPEG4ReadEPNS_11JPG_TagItemE", "JPEG::Read(JPG_TagItem*)"},
      {"_ZN6vorkel4JPEG13DisplayDecLutEPNS_11JPG_TagItemE", "JPEG::DisplayDecLut(JPG_TagItem*)"},
      {"_ZN6vorkel4JPEG9LastErrorERPKc", "JPEG::LastError(const char*&)"},
      {"_ZN6vorkel4JPEG25InternalDecReMapBitstreamEPNS_11JPG_TagItemE",
       "JPEG::InternalDecReMapBitstream(JPG_TagItem*)"},
      {"_ZN6vorkel7Decoder9ParseTagsEPKNS_11JPG_TagItemE",
       "Decoder::ParseTags(const JPG_TagItem*)"},
      {"_ZN6vorkel10BitMapHook12InitHookTagsEPNS_11JPG_TagItemE",
       "BitMapHook::InitHookTags(JPG_TagItem*)"},
      {"_ZN6vorkel10BitMapHook7ReleaseEPNS_8JPG_HookEPNS_11JPG_TagItemEhRKNS_9RectAngleIiEEPNS_"
       "11ImageBitMapEPKNS_9ComponentEb",
       "BitMapHook::Release(JPG_Hook*, JPG_TagItem*, unsigned char, const RectAngle<int>&, "
       "ImageBitMap*, const Component*, bool)"},
      {"_ZN6vorkel10BitMapHook17ReleaseClientDataERKNS_9RectAngleIiEEPNS_11ImageBitMapEPKNS_"
       "9ComponentE",
       "BitMapHook::ReleaseClientData(const RectAngle<int>&, ImageBitMap*, const Component*)"},
      {"_ZN6vorkel10BitMapHook18ReleaseClientAlphaERKNS_9RectAngleIiEEPNS_11ImageBitMapEPKNS_"
       "9ComponentE",
       "BitMapHook::ReleaseClientAlpha(const RectAngle<int>&, ImageBitMap*, const Component*)"},
      {"_ZN6vorkel10BitMapHook14ReleaseLDRDataERKNS_9RectAngleIiEEPNS_11ImageBitMapEPKNS_"
       "9ComponentE",
       "BitMapHook::ReleaseLDRData(const RectAngle<int>&, ImageBitMap*, const Component*)"},
      {"_ZNK6vorkel10BitMapHook16providesLDRImageEv", "BitMapHook::providesLDRImage() const"},
      {"_ZN6vorkel3DCTC2EPNS_7EnvironE", "DCT::DCT(Environ*)"},
      {"_ZN6vorkel15DownsamplerBase17SetBufferedRegionERKNS_9RectAngleIiEE",
       "DownsamplerBase::SetBufferedRegion(const RectAngle<int>&)"},
      {"_ZN6vorkel15DownsamplerBase20ExtendBufferedRegionERKNS_9RectAngleIiEE",
       "DownsamplerBase::ExtendBufferedRegion(const RectAngle<int>&)"}};
  for (const auto& [name, declaration] : names) {
    SCOPED_TRACE(declaration);
    // RTLD_DEFAULT searches the program and the libraries loaded with it, but finds only dynamic
    // symbols. EXPECT rather than ASSERT lets one run report every missing name.
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr);
  }
}

}  // namespace
}  // namespace vorkel::test
