/*
 * Exercises two layers of file support: string helpers that take path names apart and join them,
 * and calls that touch the disk. The disk tests create a TempDir, fill it with WriteFileBytes and
 * name entries with temp / name, so they need no prepared files. Failure is expected as a return
 * value, namely false, InvalidFileHandle or a non-zero search result, and for handle calls the
 * reason is then read with GetLastOSError.
 */
#include "platform/classes/Files.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/classes/FileSearch.h"

#include "platform/core/OsError.h"
#include "platform/tests/TempDir.h"

namespace tervane {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// The name helpers split Windows and POSIX names alike on both builds.
TEST(Files, NameHelpersSplitBothDelimitersAndDrives) {
  // path keeps its closing delimiter and dir drops it, except where dropping it would change the
  // meaning: the roots "c:\" and "/" stay whole.
  struct Case {
    AnsiString name, path, dir, file, ext;
  };
  // The extension starts at the last dot of the file part, so y.tar.gz gives .gz, while the dot in
  // c:\dir.d\file belongs to a directory and gives none.
  const Case cases[] = {
      {"c:\\Program Files\\delsl.dll", "c:\\Program Files\\", "c:\\Program Files", "delsl.dll", ".dll"},
      {"c:\\a.txt", "c:\\", "c:\\", "a.txt", ".txt"},
      {"c:a.txt", "c:", "c:", "a.txt", ".txt"},
      {"c:\\dir.d\\file", "c:\\dir.d\\", "c:\\dir.d", "file", ""},
      {"/tmp/x/y.tar.gz", "/tmp/x/", "/tmp/x", "y.tar.gz", ".gz"},
      {"/a", "/", "/", "a", ""},
      {"mixed/dir\\name.ini", "mixed/dir\\", "mixed/dir", "name.ini", ".ini"},
      {"plain", "", "", "plain", ""},
      {"dir\\", "dir\\", "dir", "", ""},
      {"c:\\\xB0\xA1\xB3\xAA\\\xB4\xD9.txt", "c:\\\xB0\xA1\xB3\xAA\\", "c:\\\xB0\xA1\xB3\xAA", "\xB4\xD9.txt", ".txt"},
  };
  for (const auto& c : cases) {
    // All rows share the same four checks, so the trace is what tells which name failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
  }
  // The only dot is in the directory part, so .bak is appended and nothing is replaced.
  EXPECT_EQ(ChangeFileExt("c:\\dir.d\\file", ".bak"), "c:\\dir.d\\file.bak");
  EXPECT_EQ(ChangeFileExt("a.b.txt", ".ini"), "a.b.ini");
  EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
}

TEST(Files, TrailingDelimiter) {
  // A delimiter that has to be added is the platform's own, while one already there is kept,
  // whichever kind it is.
  const AnsiString delim(1, PathDelim);
  EXPECT_EQ(IncludeTrailingPathDelimiter("c:\\dir"), "c:\\dir" + delim);
  EXPECT_EQ(IncludeTrailingPathDelimiter("c:\\dir\\"), "c:\\dir\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  // An empty path gains a delimiter too, which on POSIX turns it into the root directory.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), delim);
  EXPECT_EQ(ExcludeTrailingPathDelimiter("c:\\dir\\"), "c:\\dir");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("c:\\dir"), "c:\\dir");
  // Positions count from zero: in a\b the backslash is at 1 and the letter b at 2. A position past
  // the end answers false.
  EXPECT_TRUE(IsPathDelimiter("a\\b", 1));
  EXPECT_FALSE(IsPathDelimiter("a\\b", 2));
  EXPECT_FALSE(IsPathDelimiter("a", 5));
}

TEST(Files, CreateRenameAndDeleteInATemporaryDirectory) {
  TempDir temp;
  ASSERT_TRUE(DirectoryExists(temp.Path()));
  // The loop below appends directory names straight to Path(), so it relies on this closing
  // delimiter.
  EXPECT_EQ(temp.Path().back(), PathDelim);
  EXPECT_FALSE(ForceDirectories(""));

  AnsiString nested = temp.Path();
  // Builds a, b and c with a delimiter after each part; pop_back then removes the last one. None
  // of the three levels exists yet, so a single ForceDirectories call has to create the whole
  // chain.
  for (const char* part : {"a", "b", "c"}) nested.append(part).push_back(PathDelim);
  nested.pop_back();
  ASSERT_TRUE(ForceDirectories(nested));
  EXPECT_TRUE(DirectoryExists(nested));
  EXPECT_FALSE(FileExists(nested));
  EXPECT_TRUE(ForceDirectories(IncludeTrailingPathDelimiter(nested)));  // already there

  // The contents differ so that, after the rename, reading "new" under the second name shows which
  // file survived.
  const AnsiString first = temp / "first.txt", second = temp / "second.txt";
  WriteFileBytes(first, "new");
  WriteFileBytes(second, "old");
  EXPECT_TRUE(FileExists(first));
  EXPECT_FALSE(DirectoryExists(first));
  // RenameFile replaces an existing target.
  ASSERT_TRUE(RenameFile(first, second));
  EXPECT_FALSE(FileExists(first));
  EXPECT_EQ(ReadFileBytes(second), "new");
  EXPECT_FALSE(RenameFile(first, second));  // the source is gone

  EXPECT_TRUE(DeleteFile(second));
  EXPECT_FALSE(FileExists(second));
  // A missing file counts as a failed delete, so false does not imply that the file is still
  // there.
  EXPECT_FALSE(DeleteFile(second));
  EXPECT_FALSE(DeleteFile(nested));  // a directory is no file

  const AnsiString korean = temp / "\xBC\xB3\xC1\xA4.ini";  // 설정.ini
  TFileHandle handle(FileCreate(korean));
  ASSERT_TRUE(handle.Valid());
  // The handle is let go before the tree is removed below, because an open file can block deletion
  // on Windows.
  handle.Reset();
  EXPECT_TRUE(FileExists(korean));

  // The directory still holds the nested chain and the Korean file, so removal has to be
  // recursive.
  EXPECT_TRUE(RemoveDirectoryTree(temp.Path()));
  EXPECT_FALSE(DirectoryExists(temp.Path()));
}

TEST(Files, SearchByPatternFindsFilesAndDirectoriesOnlyWhenAsked) {
  TempDir temp;
  WriteFileBytes(temp / "one.txt", "1");
  WriteFileBytes(temp / "TWO.TXT", "22");
  WriteFileBytes(temp / "three.dat", "333");
  // A directory whose name fits *.txt, so that only the attribute argument decides whether it is
  // found.
  ASSERT_TRUE(ForceDirectories(temp / "sub.txt"));

  // Runs one whole search and returns the names. Zero means that rec holds an entry, and any other
  // result ends the loop. A set makes the comparison independent of the order in which the file
  // system lists entries.
  auto names = [&](const AnsiString& mask, Integer attributes, std::set<AnsiString>* directories = nullptr) {
    std::set<AnsiString> found;
    TSearchRec rec;
    for (Integer result = FindFirst(temp / mask, attributes, rec); result == 0; result = FindNext(rec)) {
      if (rec.Name == "." || rec.Name == "..") continue;
      found.insert(rec.Name);
      if (directories && (rec.Attr & faDirectory)) directories->insert(rec.Name);
    }
    FindClose(rec);
    return found;
  };
  EXPECT_EQ(names("*.txt", 0), (std::set<AnsiString>{"one.txt", "TWO.TXT"})) << "case does not matter";
  std::set<AnsiString> directories;
  // faDirectory adds directories to the ordinary files; it does not limit the search to
  // directories.
  EXPECT_EQ(names("*.txt", faDirectory, &directories), (std::set<AnsiString>{"one.txt", "TWO.TXT", "sub.txt"}));
  EXPECT_EQ(directories, std::set<AnsiString>{"sub.txt"});
  EXPECT_EQ(names("t?ree.*", 0), std::set<AnsiString>{"three.dat"});

  TSearchRec rec;
  ASSERT_EQ(FindFirst(temp / "three.dat", 0, rec), 0);
  EXPECT_EQ(rec.Size, 3);
  EXPECT_EQ(rec.Attr, 0);
  EXPECT_NE(FindNext(rec), 0) << "one match only";
  EXPECT_NE(FindNext(rec), 0) << "and still none after the end";
  FindClose(rec);
  EXPECT_NE(FindNext(rec), 0) << "a closed search finds nothing";

  EXPECT_NE(FindFirst(temp / "*.none", faDirectory, rec), 0);
  const AnsiString missingFolder = temp / "missing" + AnsiString(1, PathDelim) + "*";
  EXPECT_NE(FindFirst(missingFolder, faDirectory, rec), 0) << "a folder that is not there";
  // A failed FindFirst leaves no search state in rec, even though rec was used for an earlier
  // search.
  EXPECT_EQ(rec.State, nullptr);
}

TEST(Files, HandleCallsReportFailuresWithWindowsErrorNumbers) {
  TempDir temp;
  EXPECT_EQ(FileOpen(temp / "missing.txt", fmOpenRead), InvalidFileHandle);
  // The error number is read directly after the failed call, before another call can replace it.
  EXPECT_EQ(GetLastOSError(), os_error::FileNotFound);
  // Here the parent directory is absent, which must give PathNotFound and not the FileNotFound of
  // a missing file.
  EXPECT_EQ(FileCreate(temp / ("missing" + AnsiString(1, PathDelim) + "x.txt")), InvalidFileHandle);
  EXPECT_EQ(GetLastOSError(), os_error::PathNotFound);
  EXPECT_EQ(FileOpen(temp.Path(), fmOpenRead), InvalidFileHandle);  // a directory
  EXPECT_EQ(GetLastOSError(), os_error::AccessDenied);
  // The explicit length keeps the zero byte inside the name. Handed on as a C string, the name
  // would end after "a" and mean a different file.
  EXPECT_EQ(FileOpen(temp / AnsiString("a\0b", 3), fmOpenRead), InvalidFileHandle);

  TFileHandle file(FileCreate(temp / "data.bin"));
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(FileWrite(file.Get(), "0123456789", 10), 10);
  EXPECT_EQ(FileSeek(file.Get(), -1, soBeginning), -1);
  EXPECT_EQ(FileSeek(file.Get(), 0, soCurrent), 10);  // unchanged by the failed seek
  ASSERT_TRUE(FileSetSize(file.Get(), 4));
  EXPECT_EQ(FileSeek(file.Get(), 0, soCurrent), 10);  // the position is left alone
  EXPECT_EQ(FileSeek(file.Get(), 0, soEnd), 4);
  char buffer[8] = {};
  EXPECT_EQ(FileSeek(file.Get(), 1, soBeginning), 1);
  // Four bytes are left and reading starts at 1, so a request for 8 returns 3. A short count is no
  // error, and 0 marks the end of the file.
  EXPECT_EQ(FileRead(file.Get(), buffer, 8), 3);
  EXPECT_EQ(AnsiString(buffer, 3), "123");
  EXPECT_EQ(FileRead(file.Get(), buffer, 8), 0);
}

TEST(Files, CurrentAndTemporaryDirectories) {
  EXPECT_TRUE(DirectoryExists(GetCurrentDir()));
  AnsiString temp = GetTempDirectory();
  // The temporary directory ends in a delimiter, so a file name can be appended directly.
  EXPECT_TRUE(IsPathDelimiter(temp, temp.size() - 1));
  EXPECT_TRUE(DirectoryExists(temp));
}

}  // namespace
}  // namespace tervane
