/*
 * Calls ExtractDescription on archives built on the spot and on a few sample files, and checks the
 * returned offset and length, the bytes appended to VERBOSE.DAT and that nothing else changed. The
 * fixture owns a scratch board: Put writes an archive, and ExpectStored or ExpectNone runs the
 * call through Extract, which also checks that the temporary directory is empty afterwards.
 * Warnings collect in error_sink_ across the calls of one test. ExtractFormatsTest repeats its
 * checks over zip, lha, arj and arc. Tests that need mapped drives or failing operations build a
 * Session of their own on another disk.
 */
#include "commands/extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "archive/archive_reader.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/archive_builder.h"
#include "support/faulty_disk.h"
#include "support/fixed_clock.h"
#include "support/scratch_dir.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;
using archive::ArcMember;
using archive::LhaMember;
using archive::ZipFile;

const std::string kOldStore = "OLD TEXT\r";  // VERBOSE.DAT before each call
// Nine bytes, so the first description appended after a reset must be reported at offset 9.
const int32_t kOldSize = static_cast<int32_t>(kOldStore.size());
// Placed outside the archives and behind links, so that finding it in the store shows that a link
// was followed.
const std::string kSecret = "TOP SECRET - must never reach the store";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (old != nullptr) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was unset before is removed again, which is not the same as setting it to an
    // empty value.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Every entry below a directory: its kind, and a regular file's bytes.
using Tree = std::map<std::string, std::string>;

Tree TakeTree(const std::string& root) {
  Tree tree;
  // The walk does not descend into linked directories, so a link is listed as one entry and its
  // target stays out of the tree.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    // The status is taken without following links; otherwise a link to a file would be recorded as
    // the file's contents.
    fs::file_status st = e.symlink_status();
    if (fs::is_symlink(st)) {
      tree[rel] = "link:" + fs::read_symlink(e.path()).string();
    } else if (fs::is_regular_file(st)) {
      // Files above 1 MiB are recorded by size alone, which keeps snapshots small when a test
      // packs several megabytes.
      tree[rel] = fs::file_size(e.path()) > (1 << 20)
                      ? "big:" + std::to_string(fs::file_size(e.path()))
                      : "file:" + ReadFile(e.path().string());
    } else {
      // FIFOs and devices are only named and never opened, since reading a FIFO without a writer
      // would block the test.
      tree[rel] = fs::is_directory(st) ? "dir" : "other";
    }
  }
  return tree;
}

// A board with DATA/VERBOSE.DAT, archives under FILES, staging folders for
// arj under STAGE, and TMPDIR pointed at TMP, which every call must leave
// empty. ROOT/SECRET.TXT plays a file outside the archive.
class ExtractTest : public ::testing::Test {
 protected:
  ExtractTest()
      : data_(root_.MakeDir("DATA")),
        files_(root_.MakeDir("FILES")),
        tmp_(root_.MakeDir("TMP")),
        tmpdir_("TMPDIR", tmp_),
        session_(Platform{disk_, console_, clock_, diagnostics_}, Settings(data_), {"add"}) {
    ResetStore();
    archive::WriteBytes(root_ / "SECRET.TXT", kSecret + "\r\n");
  }

  // Both paths end in a slash and point to the same DATA directory.
  static HostSettings Settings(const std::string& data) {
    HostSettings settings;
    settings.data_path = data + "/";
    settings.dir_path = data + "/";
    return settings;
  }

  void ResetStore() { archive::WriteBytes(data_ + "/VERBOSE.DAT", kOldStore); }
  std::string Store() const { return ReadFile(data_ + "/VERBOSE.DAT"); }
  // What the last call appended.
  std::string Appended() const { return Store().substr(kOldStore.size()); }

  // A second archive of the same name replaces the first, which lets loops reuse names such as
  // A.ZIP.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = files_ + "/" + name;
    archive::WriteBytes(path, bytes);
    return path;
  }

  // A fresh folder for arj to pack from.
  std::string Stage() { return root_.MakeDir("STAGE/" + std::to_string(++stages_)); }
  std::string Stage(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string dir = Stage();
    for (const auto& [name, bytes] : files) {
      size_t slash = name.rfind('/');
      // Names may contain folders, as DOCS/FILE_ID.DIZ does, and the parent must exist before the
      // file can be written.
      if (slash != std::string::npos) fs::create_directories(dir + "/" + name.substr(0, slash));
      archive::WriteBytes(dir + "/" + name, bytes);
    }
    return dir;
  }
  // An archive packed by arj from the files, in that order.
  std::string Arj(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::vector<std::string>& switches = {}) {
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    return archive::ArjPack(Stage(files), switches, names);
  }

  // Calls that use the fixture's session go through here, so the check for leftovers in TMPDIR is
  // made whether or not a description was found. If the call throws, the check is skipped and the
  // test must make it itself.
  VerbosePlace Extract(const std::string& path) {
    VerbosePlace place = ExtractDescription(session_, path);
    EXPECT_TRUE(fs::is_empty(tmp_)) << "the private directory was left behind";
    return place;
  }

  // No description, and nothing anywhere changed.
  void ExpectNone(const std::string& path) {
    // The snapshot covers the whole board, including the store and the archive, so any file added,
    // removed or altered by the call shows as a difference. The store is not reset first; it only
    // has to stay as it was.
    Tree before = TakeTree(root_.path());
    VerbosePlace place = Extract(path);
    EXPECT_EQ(place.offset, -1);
    EXPECT_EQ(place.length, 0);
    EXPECT_EQ(TakeTree(root_.path()), before);
  }

  // The description was found: it lies at the old end and is `stored`.
  void ExpectStored(const std::string& path, const std::string& stored, uint16_t length) {
    // The reset makes the old end known, so the offset can be compared with a constant. The length
    // is passed apart from the text because the two can differ: a final empty line is stored but
    // not counted.
    ResetStore();
    VerbosePlace place = Extract(path);
    EXPECT_EQ(place.offset, kOldSize);
    EXPECT_EQ(place.length, length);
    EXPECT_EQ(Appended(), stored);
  }

  // Members are built in this order, whatever the constructor's list says: the directories need
  // root_, TMPDIR needs tmp_, and session_ needs the disk, console, clock and diagnostics above
  // it. Destruction runs backwards, so TMPDIR is restored before root_ goes.
  ScratchDir root_;
  std::string data_;
  std::string files_;
  std::string tmp_;
  ScopedEnv tmpdir_;
  // The lookup answers nothing for each drive letter, so no DOS drive is mapped; the test of drive
  // paths brings its own disk.
  RealDisk disk_{[](char) { return std::optional<std::string>(); }};
  StringSink sink_;
  Console console_{sink_};
  StringSink error_sink_;
  Diagnostics diagnostics_{error_sink_};
  FixedClock clock_{CivilDate{3, 22, 1994}};
  Session session_;
  int stages_ = 0;
};

// Declared ahead because Packer mentions the class before it is defined. The derived type is
// needed: Arj is protected in the base, and the packing lambdas may reach it only through a
// pointer to their own class.
class ExtractFormatsTest;

// One description packed in each of the four formats.
struct Packer {
  const char* label;
  const char* file_name;
  // The fixture is passed in because arj packs from staged files on disk; the other three formats
  // build their bytes in memory and ignore it.
  std::function<std::string(ExtractFormatsTest*, const std::string& diz)> pack;
};

class ExtractFormatsTest : public ExtractTest {
 protected:
  // The zip, lha and arj archives hold a FILE_ID.DIZ inside DOCS ahead of the one at the top
  // level. A match on the last part of the path alone would store "folder", so the tests also
  // prove that the folder counts.
  std::vector<Packer> Packers() {
    return {
        {"zip", "DESC.ZIP",
         [](ExtractFormatsTest*, const std::string& diz) {
           return archive::ZipBytes({ZipFile("README.TXT", "readme\r\n"),
                                     ZipFile("DOCS/FILE_ID.DIZ", "folder\r\n"),
                                     ZipFile("FILE_ID.DIZ", diz)});
         }},
        {"lha", "DESC.LZH",
         [](ExtractFormatsTest*, const std::string& diz) {
           return archive::LhaBytes({{"DOCS/FILE_ID.DIZ", "folder\r\n"}, {"FILE_ID.DIZ", diz}});
         }},
        {"arj", "DESC.ARJ",
         [](ExtractFormatsTest* t, const std::string& diz) {
           return t->Arj({{"DOCS/FILE_ID.DIZ", "folder\r\n"},
                          {"README.TXT", "readme\r\n"},
                          {"FILE_ID.DIZ", diz}});
         }},
        {"arc", "DESC.ARC",
         [](ExtractFormatsTest*, const std::string& diz) {
           return archive::ArcBytes({{"README.TXT", "readme\r\n"}, {"FILE_ID.DIZ", diz}});
         }},
    };
  }
};

TEST_F(ExtractFormatsTest, TheTextIsStoredByTheLineRules) {
  struct TextCase {
    const char* label;
    std::string diz;
    std::string stored;
    uint16_t length;
  };
  // The rules by number: CR LF becomes one CR, so "AB" and "CD" take 6 bytes. A final empty line
  // adds a seventh byte to the store but leaves the length at 6. A 75-character line is cut to 60,
  // giving 60 + 1 + 3 + 1 = 65. A lone LF does not end a line and Ctrl-Z ends the text, so the
  // last case stores 13 bytes and drops "lost".
  const std::vector<TextCase> texts = {
      {"CR LF lines", "AB\r\nCD\r\n", "AB\rCD\r", 6},
      {"a final empty line lies outside the text", "AB\r\nCD\r\n\r\n", "AB\rCD\r\r", 6},
      {"a 75-character line keeps 60", std::string(75, 'x') + "\r\nend\r\n",
       std::string(60, 'x') + "\rend\r", 65},
      {"an inner empty line, LF alone, Ctrl-Z", "one\r\n\r\nlf\nonly\r\n\x1Alost\r\n",
       "one\r\rlf\nonly\r", 13},
  };
  for (const Packer& packer : Packers()) {
    for (const TextCase& text : texts) {
      SCOPED_TRACE(std::string(packer.label) + ": " + text.label);
      ExpectStored(Put(packer.file_name, packer.pack(this, text.diz)), text.stored, text.length);
    }
  }
}

TEST_F(ExtractFormatsTest, AnEmptyDescriptionIsStoredEmptyAtTheEnd) {
  for (const Packer& packer : Packers()) {
    SCOPED_TRACE(packer.label);
    ResetStore();
    // An empty member still counts as found: the offset is the old end with length 0, while -1 is
    // kept for no description at all.
    VerbosePlace place = Extract(Put(packer.file_name, packer.pack(this, "")));
    EXPECT_EQ(place.offset, kOldSize);
    EXPECT_EQ(place.length, 0);
    EXPECT_EQ(Store(), kOldStore);
  }
}

TEST_F(ExtractFormatsTest, TwoCallsStoreTheTextTwice) {
  for (const Packer& packer : Packers()) {
    SCOPED_TRACE(packer.label);
    ResetStore();
    std::string path = Put(packer.file_name, packer.pack(this, "Twice\r\n"));
    VerbosePlace first = Extract(path);
    VerbosePlace second = Extract(path);
    EXPECT_EQ(first.offset, kOldSize);
    // Nothing is shared between equal texts: "Twice" and its CR take 6 bytes, so the second call
    // is placed at 9 + 6 = 15.
    EXPECT_EQ(second.offset, kOldSize + 6);
    EXPECT_EQ(first.length, 6);
    EXPECT_EQ(second.length, 6);
    EXPECT_EQ(Store(), kOldStore + "Twice\rTwice\r");
  }
}

TEST_F(ExtractFormatsTest, ALowerCaseNameIsFoundAndTheFirstOfTwoIsTaken) {
  ExpectStored(Put("LOW.ZIP", archive::ZipBytes({ZipFile("file_id.diz", "low\r\n"),
                                                 ZipFile("FILE_ID.DIZ", "up\r\n")})),
               "low\r", 4);
  ExpectStored(
      Put("LOW.LHA", archive::LhaBytes({{"file_id.diz", "low\r\n"}, {"FILE_ID.DIZ", "up\r\n"}})),
      "low\r", 4);
  // Only the lower-case name is tested here; the choice between several arj members follows below.
  ExpectStored(Put("LOW.ARJ", Arj({{"file_id.diz", "low\r\n"}})), "low\r", 4);
  ExpectStored(
      Put("LOW.ARC", archive::ArcBytes({{"file_id.diz", "low\r\n"}, {"FILE_ID.DIZ", "up\r\n"}})),
      "low\r", 4);
  // nomarch unpacks every member of the name; the first one's bytes count.
  ExpectStored(Put("TWO.ARC", archive::ArcBytes(
                                  {{"FILE_ID.DIZ", "first\r\n"}, {"FILE_ID.DIZ", "second\r\n"}})),
               "first\r", 6);

  // arj would unpack both and keep the last.
  archive::ArjArchive first = archive::SplitArj(Arj({{"FILE_ID.DIZ", "first\r\n"}}));
  archive::ArjArchive second =
      archive::SplitArj(Arj({{"FILE_ID.DIZ", "second\r\n"}, {"file_id.diz", "third\r\n"}}));
  first.members.insert(first.members.end(), second.members.begin(), second.members.end());
  ExpectStored(Put("TWO.ARJ", first.Bytes()), "first\r", 6);
}

TEST_F(ExtractFormatsTest, ArchivesMadeByRealArchivers) {
  const std::string stored = "QFX SAMPLE UPLOAD v1.0 - a test archive\r" + std::string(60, '=') +
                             "\r" + "line two line two line two line two\r" +
                             "line two line two line two line two\r\r";
  for (const char* name : {"DESC1.LZH", "DESC2.LHA", "DESC.ARC"}) {
    SCOPED_TRACE(name);
    // The sample text ends in an empty line, whose CR is stored but not counted, hence one less
    // than the stored size.
    ExpectStored(Put(name, ReadFile(std::string(QFX_TEST_DATA) + "/" + name)), stored,
                 static_cast<uint16_t>(stored.size() - 1));
  }
  // arj's own packing, and one marked as made on DOS.
  std::string diz = "Packed\r\nby arj\r\n" + std::string(300, 'z') + "\r\n";
  std::string packed = Arj({{"FILE_ID.DIZ", diz}, {"README.TXT", std::string(5000, 'r')}});
  // The line of 300 characters is cut to 60. With 7 bytes for each of the two short lines and 61
  // for the cut one the text has 75 bytes, and as no empty line follows, the length counts them
  // all.
  std::string expected = "Packed\rby arj\r" + std::string(60, 'z') + "\r";
  ExpectStored(Put("ARJ.ARJ", packed), expected, static_cast<uint16_t>(expected.size()));
  archive::ArjArchive dos = archive::SplitArj(packed);
  for (std::string& member : dos.members) archive::SetArjHostOs(member, 0);
  ExpectStored(Put("DOS.ARJ", dos.Bytes()), expected, static_cast<uint16_t>(expected.size()));
}

TEST_F(ExtractTest, TheArchiverIsChosenByTheLastThreeCharacters) {
  // Each archive holds the name of its own format as text, so the stored bytes tell which format
  // was read.
  std::string zip = archive::ZipBytes({ZipFile("FILE_ID.DIZ", "zip\r\n")});
  std::string lha = archive::LhaBytes({{"FILE_ID.DIZ", "lha\r\n"}});
  std::string arj = Arj({{"FILE_ID.DIZ", "arj\r\n"}});
  std::string arc = archive::ArcBytes({{"FILE_ID.DIZ", "arc\r\n"}});
  struct Case {
    const char* name;
    const std::string* bytes;
    const char* stored;  // nullptr: none
  };
  // Case does not matter and no dot is needed: DESCARC counts as arc, and the bare name ZIP is
  // just long enough, while ZP is too short. The contents are not used to guess a format, so a zip
  // archive named .LZH gives nothing.
  const std::vector<Case> cases = {
      {"lower.zip", &zip, "zip\r"},
      {"DESC.LHA", &lha, "lha\r"},
      {"desc.lzh", &lha, "lha\r"},
      {"DESCARC", &arc, "arc\r"},
      {"descarj", &arj, "arj\r"},
      // Names the archiver must never read as a switch, wildcard or list.
      {"-y.arj", &arj, "arj\r"},
      {"*.arc", &arc, "arc\r"},
      {"!list.arj", &arj, "arj\r"},
      {"a b;c.arj", &arj, "arj\r"},
      {"README", &zip, nullptr},
      {"DESC.ZIP.BAK", &zip, nullptr},
      {"ZIP", &zip, "zip\r"},
      {"ZP", &zip, nullptr},
      // Only the format the ending names is read.
      {"ZIPPED.LZH", &zip, nullptr},
      {"LHA.ZIP", &lha, nullptr},
      {"ZIPPED.ARJ", &zip, nullptr},
      {"ARC.ARJ", &arc, nullptr},
      {"ARJ.ARC", &arj, nullptr},
      {"ARJ.ZIP", &arj, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Put(c.name, *c.bytes);
    if (c.stored == nullptr) {
      ExpectNone(path);
    } else {
      // Three letters and a CR.
      ExpectStored(path, c.stored, 4);
    }
    fs::remove(path);
  }
  // A missing archive is an ordinary case of no description, not a run error.
  ExpectNone(files_ + "/MISSING.ZIP");
  ExpectNone(files_ + "/MISSING.ARJ");
  ExpectNone(files_ + "/MISSING.ARC");
  ExpectNone(files_);  // a directory named like nothing
}

TEST_F(ExtractTest, DosPathsResolveAsEverywhereElse) {
  RealDisk drives([this](char letter) -> std::optional<std::string> {
    // Only F leads anywhere, namely to the FILES directory, which leaves G as the unmapped drive
    // tested below.
    if (letter == 'F') return files_;
    return std::nullopt;
  });
  Session session(Platform{drives, console_, clock_, diagnostics_}, Settings(data_), {"add"});
  Put("desc.arj", Arj({{"FILE_ID.DIZ", "drive\r\n"}}));
  // The mixed-case name on disk must be found through the upper-case DOS path, with and without
  // the backslash after the drive.
  Put("Desc.Zip", archive::ZipBytes({ZipFile("FILE_ID.DIZ", "drive\r\n")}));
  for (const char* path : {"F:\\DESC.ARJ", "F:DESC.ZIP"}) {
    SCOPED_TRACE(path);
    ResetStore();
    // Extract would use the fixture's session and its unmapped disk, so the function is called
    // directly with the local one. The temporary directory is therefore checked at the end of the
    // test.
    VerbosePlace place = ExtractDescription(session, path);
    EXPECT_EQ(place.offset, kOldSize);
    EXPECT_EQ(Appended(), "drive\r");
  }
  // An unmapped drive is a setup mistake that ends the run, never "no
  // description".
  ResetStore();
  try {
    ExtractDescription(session, "G:\\DESC.ARJ");
    ADD_FAILURE() << "an unmapped drive was passed over";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 3);
    // The detail must name the variable that maps the drive, so that the user can see which
    // setting is missing.
    EXPECT_NE(error.detail().find("QFX_DRIVE_G"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// Hostile archives: none gives a description, and nothing is written
// anywhere, in the private directory's parent above all.
TEST_F(ExtractTest, HostileArchivesGiveNoDescription) {
  std::string random;
  // The bytes come from a formula rather than a generator, so a failure repeats with the same
  // input on each run.
  for (int i = 0; i < 6000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  const std::string secret_path = root_ / "SECRET.TXT";

  // The long first member gives the archive a body in front of the description. The case that cuts
  // 40 bytes off the end thereby loses the 22-byte end record that a zip reader starts from.
  std::string zip = archive::ZipBytes(
      {ZipFile("README.TXT", std::string(3000, 'r')), ZipFile("FILE_ID.DIZ", "x\r\n")});
  std::string zip_device = archive::ZipBytes({ZipFile("FILE_ID.DIZ", "device\r\n")});
  // The octal mode marks a character device with permissions 0644, although the member carries
  // ordinary text as its data.
  archive::SetZipMode(zip_device, "FILE_ID.DIZ", 0020644);
  std::string lha =
      archive::LhaBytes({{"README.TXT", std::string(3000, 'r')}, {"FILE_ID.DIZ", "x\r\n"}});
  std::string lha_huge = archive::LhaBytes({{"FILE_ID.DIZ", "small\r\n"}});
  lha_huge[7] = lha_huge[8] = lha_huge[9] = lha_huge[10] = '\xFF';  // a packed size of 4 GiB

  // arj packs links, FIFOs and hard links as special files with -a1.
  std::string link_stage = Stage();
  fs::create_symlink("/etc/passwd", link_stage + "/FILE_ID.DIZ");
  std::string arj_passwd = archive::ArjPack(link_stage, {"-a1"}, {"FILE_ID.DIZ"});
  // The link must be removed before the next one is made, since create_symlink fails if the name
  // already exists.
  fs::remove(link_stage + "/FILE_ID.DIZ");
  fs::create_symlink(secret_path, link_stage + "/FILE_ID.DIZ");
  std::string arj_secret = archive::ArjPack(link_stage, {"-a1"}, {"FILE_ID.DIZ"});
  archive::ArjArchive arj_link_first = archive::SplitArj(arj_passwd);
  // A regular member is put behind the link. The expected result is still none: the first member
  // of the name decides, and a later one does not take its place.
  arj_link_first.members.push_back(
      archive::SplitArj(Arj({{"FILE_ID.DIZ", "regular\r\n"}})).members[0]);
  std::string hard_stage = Stage({{"SECRET.TXT", kSecret}});
  fs::create_hard_link(hard_stage + "/SECRET.TXT", hard_stage + "/FILE_ID.DIZ");
  // SECRET.TXT is packed first, so FILE_ID.DIZ is the one recorded as a link to it.
  std::string arj_hard = archive::ArjPack(hard_stage, {"-a1"}, {"SECRET.TXT", "FILE_ID.DIZ"});
  std::string fifo_stage = Stage();
  ASSERT_EQ(::mkfifo((fifo_stage + "/FILE_ID.DIZ").c_str(), 0644), 0);
  std::string arj_fifo = archive::ArjPack(fifo_stage, {"-a1"}, {"FILE_ID.DIZ"});
  std::string dir_stage = Stage();
  fs::create_directory(dir_stage + "/FILE_ID.DIZ");
  std::string arj_dir = archive::ArjPack(dir_stage, {"-a1", "-r"}, {"*"});
  std::string arj = Arj({{"README.TXT", std::string(3000, 'r')}, {"FILE_ID.DIZ", "x\r\n"}});
  std::string arj_garbled = Arj({{"FILE_ID.DIZ", "garbled\r\n"}}, {"-gsecret"});
  archive::ArjArchive arj_up = archive::SplitArj(Arj({{"FILE_ID.DIZ", "up\r\n"}}));
  // The member is renamed inside the finished archive, because staging such a name would write
  // outside the staging folder.
  archive::RenameArjMember(arj_up.members[0], "../FILE_ID.DIZ");
  archive::ArjArchive arj_abs = archive::SplitArj(Arj({{"FILE_ID.DIZ", "abs\r\n"}}));
  // The absolute name points into TMP, so unpacking the member under its own name would leave a
  // file where Extract looks for leftovers.
  archive::RenameArjMember(arj_abs.members[0], tmp_ + "/FILE_ID.DIZ");
  archive::ArjArchive arj_volume = archive::SplitArj(Arj({{"FILE_ID.DIZ", "part one\r\n"}}));
  archive::SetArjFlags(arj_volume.members[0], 0x10 | 0x04);
  archive::ArjArchive arj_bad_crc =
      archive::SplitArj(Arj({{"FILE_ID.DIZ", "to be spoilt\r\n"}}, {"-m0"}));
  // With -m0 the data is stored uncompressed, so flipping one bit alters the text but neither its
  // length nor the header. Only the CRC can show the damage.
  arj_bad_crc.members[0][arj_bad_crc.members[0].size() - 3] ^= 0x20;

  std::string arc =
      archive::ArcBytes({{"README.TXT", std::string(3000, 'r')}, {"FILE_ID.DIZ", "x\r\n"}});
  std::string arc_bad_crc = archive::ArcBytes({{"FILE_ID.DIZ", "to be spoilt\r\n"}});
  // Counting from the end passes the archive's two-byte end marker and the line end, and so
  // reaches the member's data.
  arc_bad_crc[arc_bad_crc.size() - 5] ^= 0x20;
  // A folder in this format is a member of type 30 whose data is itself an archive, so the
  // description lies one level down and must not be found.
  std::string arc_folder =
      archive::ArcBytes({{"DOCS", archive::ArcBytes({{"FILE_ID.DIZ", "inner\r\n"}}), 30}});
  // A folder that bears the description's name comes first here; as with links, the regular file
  // behind it is not used instead.
  std::string arc_dir_first =
      archive::ArcBytes({{"FILE_ID.DIZ", archive::ArcBytes({}), 30}, {"FILE_ID.DIZ", "file\r\n"}});
  std::string arc_huge = archive::ArcBytes({{"FILE_ID.DIZ", "small\r\n", 2, 0xFFFFFFFF}});

  struct Case {
    const char* label;
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"zip, a link to /etc/passwd", "A.ZIP",
       archive::ZipBytes({archive::ZipLink("FILE_ID.DIZ", "/etc/passwd")})},
      {"zip, a link to a file outside", "A.ZIP",
       archive::ZipBytes({archive::ZipLink("FILE_ID.DIZ", secret_path)})},
      {"zip, a link, then a regular one", "A.ZIP",
       archive::ZipBytes(
           {archive::ZipLink("FILE_ID.DIZ", secret_path), ZipFile("FILE_ID.DIZ", "regular\r\n")})},
      {"zip, a directory", "A.ZIP", archive::ZipBytes({archive::ZipDirectory("FILE_ID.DIZ/")})},
      {"zip, a device", "A.ZIP", zip_device},
      {"zip, ../ and absolute names", "A.ZIP",
       archive::ZipBytes(
           {ZipFile("../FILE_ID.DIZ", "up\r\n"), ZipFile(tmp_ + "/FILE_ID.DIZ", "abs\r\n")})},
      {"zip, in a folder only", "A.ZIP",
       archive::ZipBytes({ZipFile("DOCS/FILE_ID.DIZ", "inner\r\n")})},
      {"zip, encrypted", "A.ZIP",
       archive::ZipBytes({ZipFile("FILE_ID.DIZ", "secret\r\n")}, "password")},
      {"zip, cut short", "A.ZIP", zip.substr(0, zip.size() - 40)},
      {"zip, random bytes", "A.ZIP", random},
      {"lha, a link to /etc/passwd", "A.LZH",
       archive::LhaBytes({{"FILE_ID.DIZ|/etc/passwd", "", 0120777}})},
      {"lha, a link, then a regular one", "A.LZH",
       archive::LhaBytes(
           {{"FILE_ID.DIZ|" + secret_path, "", 0120777}, {"FILE_ID.DIZ", "regular\r\n"}})},
      {"lha, a directory", "A.LZH", archive::LhaBytes({{"FILE_ID.DIZ/", "", -1, "-lhd-"}})},
      {"lha, ../ and absolute names", "A.LZH",
       archive::LhaBytes({{"../FILE_ID.DIZ", "up\r\n"}, {tmp_ + "/FILE_ID.DIZ", "abs\r\n"}})},
      {"lha, in a folder only", "A.LZH", archive::LhaBytes({{"DOCS/FILE_ID.DIZ", "inner\r\n"}})},
      {"lha, declaring 4 GiB", "A.LZH", lha_huge},
      {"lha, cut short", "A.LZH", lha.substr(0, lha.size() - 10)},
      {"lha, random bytes", "A.LZH", random},
      {"arj, a link to /etc/passwd", "A.ARJ", arj_passwd},
      {"arj, a link to a file outside", "A.ARJ", arj_secret},
      {"arj, a link, then a regular one", "A.ARJ", arj_link_first.Bytes()},
      {"arj, a hard link", "A.ARJ", arj_hard},
      {"arj, a FIFO", "A.ARJ", arj_fifo},
      {"arj, a directory", "A.ARJ", arj_dir},
      {"arj, ../FILE_ID.DIZ", "A.ARJ", arj_up.Bytes()},
      {"arj, an absolute name", "A.ARJ", arj_abs.Bytes()},
      {"arj, in a folder only", "A.ARJ", Arj({{"DOCS/FILE_ID.DIZ", "inner\r\n"}})},
      {"arj, garbled", "A.ARJ", arj_garbled},
      {"arj, continued in another volume", "A.ARJ", arj_volume.Bytes()},
      {"arj, a bad CRC", "A.ARJ", arj_bad_crc.Bytes()},
      {"arj, cut short", "A.ARJ", arj.substr(0, arj.size() - 10)},
      {"arj, random bytes", "A.ARJ", random},
      {"arc, an absolute name", "A.ARC", archive::ArcBytes({{"/FILE_ID.DIZ", "abs\r\n"}})},
      {"arc, in a folder only", "A.ARC", arc_folder},
      {"arc, a folder, then a file", "A.ARC", arc_dir_first},
      {"arc, a bad CRC (so also a garbled one)", "A.ARC", arc_bad_crc},
      {"arc, declaring 4 GiB", "A.ARC", arc_huge},
      {"arc, cut short", "A.ARC", arc.substr(0, arc.size() - 5)},
      {"arc, random bytes", "A.ARC", random},
  };
  // Creating a device node needs root, so this case joins the list only when the tests run with
  // that identity.
  if (::geteuid() == 0) {
    std::string dev_stage = Stage();
    ASSERT_EQ(::mknod((dev_stage + "/FILE_ID.DIZ").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
    cases.push_back(
        {"arj, a device", "A.ARJ", archive::ArjPack(dev_stage, {"-a1"}, {"FILE_ID.DIZ"})});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = Put(c.name, c.bytes);
    ExpectNone(path);
    EXPECT_EQ(Store().find(kSecret), std::string::npos);
    // This text is how the first line of /etc/passwd usually begins, so it would show that a link
    // to that file had been followed.
    EXPECT_EQ(Store().find("root:"), std::string::npos);
    // The archive names repeat from case to case, so the old file is cleared before the next one
    // is written.
    fs::remove(path);
  }
}

TEST_F(ExtractTest, OnlyTheOneMemberIsUnpacked) {
  // Beside the description, members that would land outside or on the
  // link to the archive itself.
  archive::ArjArchive arj = archive::SplitArj(Arj({{"ESCAPE1.TXT", "up\r\n"},
                                                   {"ESCAPE2.TXT", "abs\r\n"},
                                                   {"ESCAPE3.TXT", "self\r\n"},
                                                   {"FILE_ID.DIZ", "ok\r\n"},
                                                   {"ESCAPE4.TXT", "up\r\n"}}));
  // The renaming is done by position, and index 3 is left out: it is the description, which must
  // still be found between the others.
  archive::RenameArjMember(arj.members[0], "../ESCAPE1.TXT");
  archive::RenameArjMember(arj.members[1], root_ / "ESCAPE2.TXT");
  archive::RenameArjMember(arj.members[2], "archive.arj");
  archive::RenameArjMember(arj.members[4], "../../ESCAPE4.TXT");
  std::string arc = archive::ArcBytes(
      {{"../ESCAPE1", "up\r\n"}, {"archive.arc", "self\r\n"}, {"FILE_ID.DIZ", "ok\r\n"}});
  for (const auto& [name, bytes] : {std::pair{"ESC.ARJ", arj.Bytes()}, std::pair{"ESC.ARC", arc}}) {
    SCOPED_TRACE(name);
    std::string path = Put(name, bytes);
    // Taken after the archive is written, so that the archive itself is part of both snapshots.
    Tree before = TakeTree(root_.path());
    ExpectStored(path, "ok\r", 3);
    Tree after = TakeTree(root_.path());
    // The store is the one file that must change, so it is taken out of both trees before they are
    // compared.
    after.erase("DATA/VERBOSE.DAT");
    before.erase("DATA/VERBOSE.DAT");
    EXPECT_EQ(after, before);
    // The members named archive.arj and archive.arc would show here if unpacking one had
    // overwritten the uploaded archive.
    EXPECT_EQ(ReadFile(path), bytes);
  }
}

TEST_F(ExtractTest, AnArjTypeOfFileOverALinkHeaderReadsNoLink) {
  // The header says file, the extended header says hard link / symbolic
  // link to /etc/passwd: what arj writes is never a link, and a second name
  // for an outside file is refused.
  std::string hard_stage = Stage({{"SECRET.TXT", kSecret}});
  fs::create_hard_link(hard_stage + "/SECRET.TXT", hard_stage + "/FILE_ID.DIZ");
  archive::ArjArchive hard =
      archive::SplitArj(archive::ArjPack(hard_stage, {"-a1"}, {"SECRET.TXT", "FILE_ID.DIZ"}));
  // With SECRET.TXT removed, the archive holds only the link's header, which is then relabelled as
  // a file and given a target outside.
  hard.members.erase(hard.members.begin());
  archive::SetArjType(hard.members[0], 0);
  // The length is passed because the text contains a zero byte; without it the string would end
  // after "U". It counts three leading bytes and the 11 of the path.
  archive::SetArjExtended(hard.members[0], std::string("U\0*/etc/passwd", 14));
  archive::ArjArchive soft = archive::SplitArj(Arj({{"FILE_ID.DIZ", ""}}));
  // The division binds tighter than the plus, so the full path is built first and then appended to
  // the three leading bytes.
  archive::SetArjExtended(soft.members[0], std::string("U\0K", 3) + root_ / "SECRET.TXT");
  for (const auto& [name, bytes] :
       {std::pair{"HARD.ARJ", hard.Bytes()}, std::pair{"SOFT.ARJ", soft.Bytes()}}) {
    SCOPED_TRACE(name);
    ResetStore();
    VerbosePlace place = Extract(Put(name, bytes));
    // Two results are accepted, no description or an empty one at the old end. What matters is
    // that no byte of the link's target reaches the store.
    EXPECT_TRUE(place.offset == -1 || place.offset == kOldSize);
    EXPECT_EQ(place.length, 0);
    EXPECT_EQ(Store(), kOldStore);
  }
}

// A member within the cap gives the bounded text; one past it, whatever it
// says of itself, is no description at all, never a cut one.
TEST_F(ExtractTest, AHugeMemberGivesABoundedTextOrNone) {
  const std::string line = "A line of a description that goes on and on and on.\r\n";
  const std::string stored_line = line.substr(0, line.size() - 2) + "\r";
  // A stored line takes 52 bytes, 51 characters and a CR, and is short enough not to be cut. The
  // division rounds down, so the text is expected to end with the last whole line that fits and to
  // hold no part of the next.
  const size_t lines = VerboseStore::kMaxStoredLength / stored_line.size();
  std::string expected;
  for (size_t i = 0; i < lines; ++i) expected += stored_line;

  // The loop stops at the first line that reaches 3 MiB, so the member is larger than the store's
  // limit for a text but stays below the cap on unpacking.
  std::string within;
  while (within.size() < (size_t{3} << 20)) within += line;  // under the 4 MiB cap
  std::string big;
  while (big.size() < (size_t{6} << 20)) big += line;  // past it
  struct Case {
    const char* label;
    const char* name;
    std::string bytes;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"zip, 3 MiB", "MID.ZIP", archive::ZipBytes({ZipFile("FILE_ID.DIZ", within)}), true},
      {"arj, 3 MiB", "MID.ARJ",
       archive::ArjPack(Stage({{"FILE_ID.DIZ", within}}), {}, {"FILE_ID.DIZ"}), true},
      {"arc, 3 MiB", "MID.ARC", archive::ArcBytes({{"FILE_ID.DIZ", within}}), true},
      {"zip, 64 MiB", "BIG.ZIP",
       archive::ZipBytes({archive::ZipRepeated("FILE_ID.DIZ", line, (64 << 20) / line.size())}),
       false},
      {"lha, 6 MiB", "BIG.LZH", archive::LhaBytes({{"FILE_ID.DIZ", big}}), false},
      {"arj, 6 MiB", "BIG.ARJ",
       archive::ArjPack(Stage({{"FILE_ID.DIZ", big}}), {}, {"FILE_ID.DIZ"}), false},
      {"arc, 6 MiB", "BIG.ARC", archive::ArcBytes({{"FILE_ID.DIZ", big}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = Put(c.name, c.bytes);
    if (c.stored) {
      // The stored text has no empty line at its end, so the length equals its full size.
      ExpectStored(path, expected, static_cast<uint16_t>(expected.size()));
    } else {
      ResetStore();
      VerbosePlace place = Extract(path);
      EXPECT_EQ(place.offset, -1);
      EXPECT_EQ(place.length, 0);
      EXPECT_EQ(Store(), kOldStore);
    }
  }

  // arj told the member is small though it is larger than the cap
  // unpacks it until the file limit stops it: no description, nothing left.
  archive::ArjArchive lying =
      archive::SplitArj(archive::ArjPack(Stage({{"FILE_ID.DIZ", big}}), {}, {"FILE_ID.DIZ"}));
  // Only the declared size is changed to 100 bytes, while the packed data still expands to 6 MiB.
  // A check of the header alone would let it through, so the limit has to act during unpacking.
  archive::SetArjOriginalSize(lying.members[0], 100);
  ResetStore();
  VerbosePlace place = Extract(Put("LYING.ARJ", lying.Bytes()));
  EXPECT_EQ(place.offset, -1);
  EXPECT_EQ(Store(), kOldStore);
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(ExtractTest, AMissingArchiverIsNoDescription) {
  // Packed before PATH is changed, because building the archive needs arj as well.
  std::string arj = Put("DESC.ARJ", Arj({{"FILE_ID.DIZ", "arj\r\n"}}));
  std::string arc = Put("DESC.ARC", archive::ArcBytes({{"FILE_ID.DIZ", "arc\r\n"}}));
  {
    // An empty directory as PATH hides the archivers until the block ends, when the old value
    // comes back.
    ScopedEnv path("PATH", root_.MakeDir("EMPTY-BIN"));
    ExpectNone(arj);
    ExpectNone(arc);
    // The second call for arj is there for the warnings: three calls must produce only two lines.
    ExpectNone(arj);
  }
  // Said once a run each, with the package to install.
  EXPECT_EQ(error_sink_.text,
            "qfx: warning: arj is not installed: no descriptions are read from such uploads "
            "(install the Debian package arj)\n"
            "qfx: warning: nomarch is not installed: no descriptions are read from such uploads "
            "(install the Debian package nomarch)\n");
  // And arj's switches from the environment are never taken.
  ScopedEnv switches("ARJ_SW", "-jwHIJACKED.TXT -_");
  // With PATH restored the same session reads the archive, so a program found missing earlier is
  // looked for again.
  ExpectStored(arj, "arj\r", 4);
}

// An archive that cannot be read is named on standard error; one without a
// FILE_ID.DIZ is not.
TEST_F(ExtractTest, UnreadableArchivesAreWarnedOf) {
  std::string zip = archive::ZipBytes({ZipFile("FILE_ID.DIZ", std::string(3000, 'a'))});
  // The first match is the name in the local header. Skipping its 11 characters leads to the data,
  // and 2 more go to its third byte.
  zip[zip.find("FILE_ID.DIZ") + 11 + 2] ^= 0x55;  // the packed data
  archive::ArjArchive bad_arj = archive::SplitArj(Arj({{"FILE_ID.DIZ", "arj text\r\n"}}));
  bad_arj.members[0][bad_arj.members[0].size() - 3] ^= 0x55;  // its data, not its header
  // An empty warning means that the error stream must stay empty. The archives are written while
  // the list is built, so they are all in place before the first snapshot.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Put("BAD.ZIP", zip), "BAD.ZIP: archive could not be read (damaged); no description taken\n"},
      {Put("BAD.ARJ", bad_arj.Bytes()),
       "BAD.ARJ: archive could not be read (damaged or encrypted); no description taken\n"},
      {Put("LOCKED.ZIP", archive::ZipBytes({ZipFile("FILE_ID.DIZ", "secret\r\n")}, "pass")),
       "LOCKED.ZIP: archive could not be read (FILE_ID.DIZ is encrypted); no description taken\n"},
      {Put("NONE.ZIP", archive::ZipBytes({ZipFile("README.TXT", "x")})), ""},
  };
  for (const auto& [path, warning] : cases) {
    SCOPED_TRACE(path);
    // Cleared for each archive, or a warning from the one before could satisfy the check.
    error_sink_.text.clear();
    ExpectNone(path);
    if (warning.empty()) {
      EXPECT_EQ(error_sink_.text, "");
    } else {
      // Searched for rather than compared whole, since the message has text ahead of the file
      // name.
      EXPECT_NE(error_sink_.text.find(warning), std::string::npos) << error_sink_.text;
    }
  }
}

TEST_F(ExtractTest, TheArchiveIsReadThroughTheDisk) {
  std::string arj =
      Put("DESC.ARJ", Arj({{"README.TXT", std::string(5000, 'r')}, {"FILE_ID.DIZ", "arj\r\n"}}));
  std::string zip = Put("DESC.ZIP", archive::ZipBytes({ZipFile("FILE_ID.DIZ", "zip\r\n")}));
  struct Case {
    std::string path;
    DiskOp op;
    Fault fault;
  };
  // Failures to open, read or measure the archive all end in no description, even though the same
  // kinds of failure on the store end the run.
  const std::vector<Case> cases = {
      {arj, DiskOp::kOpen, Fault::Open(5)},
      {arj, DiskOp::kRead, Fault::Of(FaultKind::kReadError)},
      {arj, DiskOp::kSize, Fault::Of(FaultKind::kSizeError)},
      {zip, DiskOp::kOpen, Fault::Open(2)},
      {zip, DiskOp::kRead, Fault::Of(FaultKind::kReadError)},
  };
  for (const Case& c : cases) {
    FaultyDisk faulty(disk_);
    // The fault is tied to the first such operation on the archive's name, so the files of the
    // board keep working.
    faulty.FailNth(c.op, "DESC.", 1, c.fault);
    Session session(Platform{faulty, console_, clock_, diagnostics_}, Settings(data_), {"add"});
    ResetStore();
    VerbosePlace place = ExtractDescription(session, c.path);
    SCOPED_TRACE(faulty.LogText());
    EXPECT_TRUE(faulty.fired());
    EXPECT_EQ(place.offset, -1);
    EXPECT_EQ(Store(), kOldStore);
    // Checked here because the call uses its own session and does not pass through Extract.
    EXPECT_TRUE(fs::is_empty(tmp_));
    // arj is handed the very file qfx opened and checked, never a name.
    EXPECT_EQ(faulty.CountOf(DiskOp::kNativePath), 0);
  }
}

TEST_F(ExtractTest, TheStoreMustBeThereOnceATextIsFound) {
  std::string zip = Put("DESC.ZIP", archive::ZipBytes({ZipFile("FILE_ID.DIZ", "zip\r\n")}));
  std::string arj = Put("DESC.ARJ", Arj({{"FILE_ID.DIZ", "arj\r\n"}}));
  std::string none = Put("NONE.ZIP", archive::ZipBytes({ZipFile("README.TXT", "x")}));
  for (const std::string& path : {zip, arj}) {
    SCOPED_TRACE(path);
    // A missing store is run error 2, not a missing description: once a text has been found, it
    // must not be dropped silently.
    fs::remove(data_ + "/VERBOSE.DAT");
    try {
      Extract(path);
      ADD_FAILURE() << "no run error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), 2);
    }
    EXPECT_TRUE(fs::is_empty(tmp_));
    // The file is created again so that the next attempt meets a store that exists but is
    // read-only, which is error 5.
    ResetStore();
    ::chmod((data_ + "/VERBOSE.DAT").c_str(), 0444);
    try {
      Extract(path);
      ADD_FAILURE() << "no run error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), 5);
    }
    ::chmod((data_ + "/VERBOSE.DAT").c_str(), 0644);
    // The refused attempt must not have altered the old text.
    EXPECT_EQ(Store(), kOldStore);
  }
  // Without a text the store is not opened at all.
  fs::remove(data_ + "/VERBOSE.DAT");
  // The store is gone at this point, so an attempt to open it would throw error 2. Both an archive
  // without the member and a name with no known ending must return before that.
  EXPECT_EQ(Extract(none).offset, -1);
  EXPECT_EQ(Extract(files_ + "/README").offset, -1);
}

}  // namespace
}  // namespace qfx
