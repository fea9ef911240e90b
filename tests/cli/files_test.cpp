/*
 * Runs the last step of command-line handling, and the output streams behind it, on real files in
 * a temporary directory. The tests on positional names fill an OptionCells by hand, pass it to
 * finish_command_line and compare the captured error text, then look at the cells or the files on
 * disk. The stream test opens writing roles directly, writes through both and calls finish_run
 * before it reads the file back.
 */
#include "cli/files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/streams.hpp"
#include "net/failures.hpp"

namespace vesk::cli {
namespace {

namespace fs = std::filesystem;

class PositionalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesk-cli-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's own writable buffer,
    // and pattern holds the real directory name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void touch(const std::string& name, const std::string& text = "net n\n") const {
    std::ofstream(path(name)) << text;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(path(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the end of the command line; returns the error text of a refusal,
  // or "" when the run may go on.
  std::string finish(options::OptionCells& cells) const {
    ::testing::internal::CaptureStderr();
    bool refused = false;
    try {
      finish_command_line(cells);
    } catch (const Bye&) {
      refused = true;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    // An accepted run gives "" even if it wrote to stderr, so a test expecting "" checks only that
    // no Bye was thrown.
    return refused ? err : "";
  }

  fs::path dir_;
};

TEST_F(PositionalFiles, WritingRoleThatIsTheInputIsRefusedUntouched) {
  touch("in.net");
  fs::create_hard_link(path("in.net"), path("hard"));
  fs::create_symlink(path("in.net"), path("soft"));
  const std::vector<std::string> aliases = {"hard", "soft", "sub/../in.net"};
  // The system resolves sub/../in.net only if sub exists, so the directory has to be there before
  // the loop.
  fs::create_directory(path("sub"));
  for (const std::string& alias : aliases) {
    options::OptionCells cells;
    cells.infile = path("in.net");
    cells.outfile = path(alias);
    EXPECT_EQ(finish(cells), path(alias) + " used both as an input and output file\n") << alias;
    // Opening the alias for writing would have truncated the input, so unchanged text shows that
    // the refusal came first.
    EXPECT_EQ(contents("in.net"), "net n\n");
  }
}

TEST_F(PositionalFiles, TimeTransitionSystemDescriptionAndDataModule) {
  touch("m.ndr");
  touch("m.tpn");
  {
    options::OptionCells cells;
    cells.infile = path("m.tts");
    EXPECT_EQ(finish(cells), "");
    EXPECT_EQ(cells.input_format, "tts");
    EXPECT_TRUE(cells.data_module_net);
    // With m.ndr and m.tpn present and no m.net, the .ndr file is taken.
    EXPECT_EQ(cells.input_file_name, path("m.ndr"));
  }
  touch("m.net");
  touch("m.so", "module");
  {
    options::OptionCells cells;
    cells.infile = path("m.tts");
    cells.outfile = path("m.so");
    // m.so is not named as an input; it counts as one because it is the module beside m.tts.
    EXPECT_EQ(finish(cells), path("m.so") + " used both as an input and output file\n");
    EXPECT_EQ(contents("m.so"), "module");
  }
  {
    // A notation flag other than -TTS reads the .tts file itself.
    touch("m.tts");
    options::OptionCells cells;
    cells.infile = path("m.tts");
    cells.input_format = "net";
    EXPECT_EQ(finish(cells), "");
    EXPECT_FALSE(cells.data_module_net);
    EXPECT_EQ(cells.input_file_name, path("m.tts"));
  }
  {
    // -TTS looks beside any name, its own extension aside.
    options::OptionCells cells;
    cells.infile = path("m.ndr");
    cells.input_format = "tts";
    EXPECT_EQ(finish(cells), "");
    // m.net was created above, so it now wins over the m.ndr that was named.
    EXPECT_EQ(cells.input_file_name, path("m.net"));
  }
}

TEST_F(PositionalFiles, OutputKindFromTheExtensionAndTheVqCheck) {
  touch("in.net");
  struct Case {
    std::string outfile;
    options::OutputKind flag_kind;
    options::OutputKind kind;
  };
  // A kind set by a flag beats the extension, and extensions are matched by case: o.AUT falls back
  // to verbose.
  const std::vector<Case> cases = {
      {"o.aut", options::OutputKind::unset, options::OutputKind::aut},
      {"o.ktz", options::OutputKind::unset, options::OutputKind::ktz},
      {"o.AUT", options::OutputKind::unset, options::OutputKind::verbose},
      {"o.txt", options::OutputKind::unset, options::OutputKind::verbose},
      {"o.aut", options::OutputKind::digest_only, options::OutputKind::digest_only},
  };
  for (const Case& test : cases) {
    options::OptionCells cells;
    cells.infile = path("in.net");
    cells.outfile = path(test.outfile);
    cells.output_kind = test.flag_kind;
    EXPECT_EQ(finish(cells), "") << test.outfile;
    EXPECT_EQ(cells.output_kind, test.kind) << test.outfile;
    EXPECT_EQ(cells.input_format, "net");
  }
  options::OptionCells vq;
  vq.infile = path("in.net");
  vq.outfile = path("v.aut");
  vq.mode_flag = "-Vq";
  EXPECT_EQ(finish(vq), "mode -Vq requires verbose output\n");
  // The file exists although the run was refused: the output is opened before the mode check.
  EXPECT_TRUE(fs::exists(path("v.aut")));
}

TEST_F(PositionalFiles, TwoWritingRolesOnOneFileShareItsStream) {
  ASSERT_TRUE(stream_roles::open_writing(stream_roles::WritingRole::output, path("o")));
  fs::create_symlink(path("o"), path("link"));
  ASSERT_TRUE(stream_roles::open_writing(stream_roles::WritingRole::digest, path("link")));
  // With one shared stream the two lines land in the order they were written and do not overwrite
  // each other.
  EXPECT_EQ(&output_stream(), &digest_stream());
  output_stream() << "report\n";
  digest_stream() << "digest\n";
  EXPECT_EQ(finish_run(), 0);
  EXPECT_EQ(contents("o"), "report\ndigest\n");
  EXPECT_FALSE(stream_roles::open_writing(stream_roles::WritingRole::digest, path("no/such/dir")));
}

}  // namespace
}  // namespace vesk::cli
