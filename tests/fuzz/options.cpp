// One text as a command, as a configuration file and as a list of such files. The command can name
// it too, as "a".

#include <algorithm>
#include <filesystem>

#include "support/files.hpp"
#include "vorkel/frontend/arguments.hpp"
#include "vorkel/frontend/lutconfig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorkel;
  static const test::ScratchDir dir;
  std::string text(data, data + size);
  std::ranges::replace(text, '/', '_');  // no path may lead out of the directory
  dir.Put("a", test::Text(text));
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir / "");

  LutConfig config{};
  OptionTable table = OptionTableOf(config);
  int argc = 0;
  char** argv = nullptr;
  splitString(text.data(), argc, argv);
  ParseInput(argc, argv, table.data());
  freeArgv(argc, argv);
  ParseConfigFile("a", table.data());
  ParseConfigListFile("a", table.data());

  std::filesystem::current_path(home);
  return 0;
}
