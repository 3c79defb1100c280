// kestor-oc's outputs when they cannot be written, and how it puts its
// files in place: each whole or not at all, through a temporary file beside
// it that is renamed over the old one, or in place once complete where that
// would change what the user had; a stream is written in place; an ending
// signal leaves no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_match.h"

namespace kestor::e2e {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

const Args kLot = {"--design", "sprt", "100", "2", "10", "0.95", "0.90"};

Args operator+(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

/// `text` with each '@' replaced by `work`.
std::string at_work(const std::string& work, std::string text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, work);
    at += work.size();
  }
  return text;
}

/// True iff `text` is the CSV of kLot: its header and a row for each k =
/// 0..100.
bool is_lot_csv(const std::optional<std::string>& text) {
  return text.has_value() && text->starts_with("k,p,p_accept,") && count(*text, "\n") == 102;
}

/// What lstat(2) tells of `path`; all zero when there is nothing.
struct stat status_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) info = {};
  return info;
}

// Standard output full, for the summary, --help and --version alike, and a
// file on a full device: status 1 and the one line that says so.
TEST(OcOutputFilesTest, OutputThatCannotBeWrittenIsAFailure) {
  ScratchDir dir;
  struct Case {
    Args args;
    std::string stdout_path;
    std::string err;
  };
  const std::string full_stdout =
      "kestor-oc: cannot write standard output: No space left on device\n";
  const std::vector<Case> cases = {
      {kLot, "/dev/full", full_stdout},
      {{"--help"}, "/dev/full", full_stdout},
      {{"--version"}, "/dev/full", full_stdout},
      {Args{"--csv", "/dev/full"} + kLot, "",
       "kestor-oc: cannot write /dev/full: No space left on device\n"},
      {Args{"--json", "/dev/full"} + kLot, "",
       "kestor-oc: cannot write /dev/full: No space left on device\n"},
      {Args{"--json", "-"} + kLot, "/dev/full", full_stdout},
      {Args{"--plan-steps", "/dev/full"} + kLot, "",
       "kestor-oc: cannot write /dev/full: No space left on device\n"},
      {Args{"--plan", "/dev/full"} + kLot, "",
       "kestor-oc: cannot write /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " > " + (c.stdout_path.empty() ? "(pipe)" : c.stdout_path));
    BatchOptions options;
    options.stdout_path = c.stdout_path;
    const BatchResult run = run_oc(dir, c.args, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(OcOutputFilesTest, FolderWhereTheFileShouldBeStaysAsItWas) {
  ScratchDir dir;
  const std::string folder = dir.in_work("folder");
  fs::create_directory(folder);
  const BatchResult run = run_oc(dir, Args{"--svg", folder} + kLot);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kestor-oc: cannot open " + folder + ": Is a directory\n");
  EXPECT_TRUE(fs::is_directory(folder)) << "the folder is gone";
  EXPECT_EQ(list_dir(folder), std::vector<std::string>{});
}

// Past the file-size limit each write fails, the old files stay as they were
// and no partial file is left, though SIGXFSZ at its default would end the
// process. Under no limit the same files are replaced whole.
TEST(OcOutputFilesTest, FileSizeLimitLeavesTheOldFilesAndNoPartialOnes) {
  ScratchDir dir;
  const std::vector<std::string> names = {"good.csv", "good.json", "good.svg", "good_plan.csv"};
  for (const std::string& name : names) write_file(dir.in_work(name), "good\n");
  // A shell's `ulimit -f 4`: 4 blocks of 512 bytes. The CSV, the JSON, the
  // chart and the plan of this lot each take several times that; the
  // summary goes through a pipe.
  BatchOptions limited;
  limited.file_size_limit = 4 * 512;
  limited.ignore_sigxfsz = false;
  const BatchResult run =
      run_oc(dir,
             {"--csv", dir.in_work("good.csv"), "--svg", dir.in_work("good.svg"), "--plan",
              dir.in_work("good_plan.csv"), "--json", dir.in_work("good.json"), "--design", "sprt",
              "3000", "30", "300", "0.95", "0.90"},
             limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "The plan closes at sample size"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(
        contains(run.err, "kestor-oc: cannot write " + dir.in_work(name) + ": File too large\n"));
    EXPECT_EQ(read_file(dir.in_work(name)), "good\n");
  }
  EXPECT_EQ(list_dir(dir.work()), names);

  const BatchResult whole = run_oc(dir, Args{"--csv", dir.in_work("good.csv")} + kLot);
  EXPECT_EQ(whole.status, 0) << whole.err;
  // A header and 101 rows.
  EXPECT_EQ(count(read_file(dir.in_work("good.csv")).value_or(""), "\n"), 102u);
  EXPECT_EQ(list_dir(dir.work()), names);
}

// A plan table of 7.3 MB (N = 10^6) past a file-size limit of 3 MiB: the
// pieces before the limit are written, the one that meets it fails, and the
// run says so, leaves the old file and no partial one.
TEST(OcOutputFilesTest, PlanTablePastTheFileSizeLimitFailsWhole) {
  ScratchDir dir;
  write_file(dir.in_work("plan.csv"), "good\n");
  BatchOptions limited;
  limited.file_size_limit = 3 << 20;
  limited.ignore_sigxfsz = false;
  const BatchResult run =
      run_oc(dir,
             {"--design", "sprt", "--max-n", "none", "--k", "0", "--plan", dir.in_work("plan.csv"),
              "1000000", "10000", "50000", "0.95", "0.90"},
             limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "The plan closes at sample size 440914"));
  EXPECT_EQ(run.err, "kestor-oc: cannot write " + dir.in_work("plan.csv") + ": File too large\n");
  EXPECT_EQ(read_file(dir.in_work("plan.csv")), "good\n");
  EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{"plan.csv"});
}

// Through a link the file behind it is replaced and the link stays; a
// stream is written in place even when a regular file stands behind it.
TEST(OcOutputFilesTest, LinkKeepsPointingAtTheNewFileAndAStreamIsWrittenInPlace) {
  ScratchDir dir;
  write_file(dir.in_work("good_plan.csv"), "good\n");
  fs::create_symlink(dir.in_work("good_plan.csv"), dir.in_work("link.csv"));
  const BatchResult run = run_oc(dir, Args{"--plan", dir.in_work("link.csv")} + kLot);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.in_work("link.csv"))) << "link.csv is no longer a link";
  EXPECT_TRUE(read_file(dir.in_work("good_plan.csv")).value_or("").ends_with("\n53,2,3\n"));

  BatchOptions to_file;
  to_file.stdout_path = dir.in_work("both.txt");
  const BatchResult both = run_oc(dir, Args{"--plan", "/dev/stdout"} + kLot, to_file);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(matches(read_file(dir.in_work("both.txt")).value_or(""),
                      "^Lot size N = 100.*\nn,acceptance,rejection\n2,,2\n.*\n53,2,3\n$"));
  EXPECT_EQ(list_dir(dir.work()),
            (std::vector<std::string>{"both.txt", "good_plan.csv", "link.csv"}));
}

// Each case writes the CSV of kLot to --csv NAME in the work folder, '@'
// standing for the folder in the expected messages.
struct KeepCase {
  const char* label;
  std::function<void(const ScratchDir&)> setup;
  std::string name;
  int status;
  std::string err;
  std::function<void(const ScratchDir&)> check;
};

void run_keep_cases(const std::vector<KeepCase>& cases, const BatchOptions& options,
                    mode_t work_mode = 0755) {
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    // Reachable by another user the run may be made as.
    ::chmod(dir.root().c_str(), 0755);
    c.setup(dir);
    ::chmod(dir.work().c_str(), work_mode);
    const BatchResult run = run_oc(dir, Args{"--csv", dir.in_work(c.name)} + kLot, options);
    ::chmod(dir.work().c_str(), 0755);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, at_work(dir.work(), c.err));
    c.check(dir);
  }
}

// The longest name a folder allows still has room for its temporary file; a
// replaced file keeps its mode and owner and its hard links; through links
// the file they lead to is written, created when it is not there yet; a
// loop of links is an error that names it.
TEST(OcOutputFilesTest, FileIsWrittenWhereTheUserHasItAndKeepsWhatItHad) {
  const bool root = ::geteuid() == 0;
  const std::string longest = std::string(251, 'n') + ".csv";
  const std::vector<KeepCase> cases = {
      {"longest name", [](const ScratchDir&) {}, longest, 0, "",
       [&](const ScratchDir& dir) {
         EXPECT_TRUE(is_lot_csv(read_file(dir.in_work(longest))));
         EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{longest});
       }},
      {"mode and owner",
       [&](const ScratchDir& dir) {
         write_file(dir.in_work("old.csv"), "good\n");
         ::chmod(dir.in_work("old.csv").c_str(), 0640);
         if (root) ::chown(dir.in_work("old.csv").c_str(), 65534, 65534);
       },
       "old.csv", 0, "",
       [&](const ScratchDir& dir) {
         EXPECT_TRUE(is_lot_csv(read_file(dir.in_work("old.csv"))));
         const struct stat info = status_of(dir.in_work("old.csv"));
         EXPECT_EQ(info.st_mode & 07777, 0640u);
         if (root) {
           EXPECT_EQ(info.st_uid, 65534u);
           EXPECT_EQ(info.st_gid, 65534u);
         }
         EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{"old.csv"});
       }},
      {"hard link",
       [](const ScratchDir& dir) {
         write_file(dir.in_work("a.csv"), "good\n");
         fs::create_hard_link(dir.in_work("a.csv"), dir.in_work("b.csv"));
       },
       "a.csv", 0,
       "kestor-oc: @/a.csv has other hard links: it is written in place once complete\n",
       [](const ScratchDir& dir) {
         const struct stat a = status_of(dir.in_work("a.csv"));
         EXPECT_EQ(a.st_ino, status_of(dir.in_work("b.csv")).st_ino) << "the link is broken";
         EXPECT_EQ(a.st_nlink, 2u);
         EXPECT_TRUE(is_lot_csv(read_file(dir.in_work("b.csv"))));
         EXPECT_EQ(list_dir(dir.work()), (std::vector<std::string>{"a.csv", "b.csv"}));
       }},
      {"dangling chain of links",
       [](const ScratchDir& dir) {
         fs::create_directory(dir.in_work("sub"));
         fs::create_symlink("chain.csv", dir.in_work("link.csv"));
         fs::create_symlink("sub/made.csv", dir.in_work("chain.csv"));
       },
       "link.csv", 0, "",
       [](const ScratchDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.in_work("link.csv")));
         EXPECT_TRUE(fs::is_symlink(dir.in_work("chain.csv")));
         EXPECT_TRUE(is_lot_csv(read_file(dir.in_work("sub/made.csv"))));
         EXPECT_EQ(list_tree(dir.work()),
                   (std::vector<std::string>{"chain.csv", "link.csv", "sub/", "sub/made.csv"}));
       }},
      {"loop of links",
       [](const ScratchDir& dir) {
         fs::create_symlink("l2", dir.in_work("l1"));
         fs::create_symlink("l1", dir.in_work("l2"));
       },
       "l1", 1, "kestor-oc: cannot open @/l1: Too many levels of symbolic links\n",
       [](const ScratchDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.in_work("l1")));
         EXPECT_TRUE(fs::is_symlink(dir.in_work("l2")));
         EXPECT_EQ(list_dir(dir.work()), (std::vector<std::string>{"l1", "l2"}));
       }},
  };
  run_keep_cases(cases, {});
}

// Run as a user who may not write the folder, or may not give a new file the
// old one's owner: the file is written in place, and standard error says
// why; a file the user may not write stays as it is. As root the run is made
// as nobody, whom the permissions bind.
TEST(OcOutputFilesTest, FileThatCannotBeReplacedIsWrittenInPlace) {
  const bool root = ::geteuid() == 0;
  BatchOptions options;
  if (root) {
    options.user = 65534;
    options.group = 65534;
  }
  auto old_file = [](mode_t mode) {
    return [mode](const ScratchDir& dir) {
      write_file(dir.in_work("f.csv"), "good\n");
      ::chmod(dir.in_work("f.csv").c_str(), mode);
    };
  };
  auto written_in_place = [](const ScratchDir& dir, ino_t inode) {
    EXPECT_TRUE(is_lot_csv(read_file(dir.in_work("f.csv"))));
    EXPECT_EQ(status_of(dir.in_work("f.csv")).st_ino, inode) << "replaced, not written in place";
    EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{"f.csv"});
  };
  ino_t inode = 0;
  auto remember = [&](auto setup) {
    return [&inode, setup](const ScratchDir& dir) {
      setup(dir);
      inode = status_of(dir.in_work("f.csv")).st_ino;
    };
  };
  const std::vector<KeepCase> closed_folder = {
      {"folder refuses", remember(old_file(0666)), "f.csv", 0,
       "kestor-oc: cannot create a file in @: Permission denied; @/f.csv is written in place "
       "once complete\n",
       [&](const ScratchDir& dir) { written_in_place(dir, inode); }},
      {"folder refuses a new file", [](const ScratchDir&) {}, "f.csv", 1,
       "kestor-oc: cannot open @/f.csv: cannot create a file in @: Permission denied\n",
       [](const ScratchDir& dir) { EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{}); }},
  };
  run_keep_cases(closed_folder, options, 0555);

  std::vector<KeepCase> open_folder = {
      {"file kept from writing", old_file(0444), "f.csv", 1,
       "kestor-oc: cannot open @/f.csv: Permission denied\n", [](const ScratchDir& dir) {
         EXPECT_EQ(read_file(dir.in_work("f.csv")), "good\n");
         EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{"f.csv"});
       }}};
  if (root) {
    // The file is root's; nobody may write it, but not give a file to root.
    open_folder.push_back(
        {"owner a new file cannot have", remember(old_file(0666)), "f.csv", 0,
         "kestor-oc: @/f.csv has an owner a new file cannot have: it is written in place once "
         "complete\n",
         [&](const ScratchDir& dir) {
           written_in_place(dir, inode);
           EXPECT_EQ(status_of(dir.in_work("f.csv")).st_uid, 0u);
         }});
  }
  run_keep_cases(open_folder, options, 0777);
}

// SIGTERM, SIGINT and SIGHUP while a large plan table is written: the
// temporary file is removed, the old file stays as it was and the run ends
// by the signal. Before any file is written the signal ends the run at once,
// before the summary.
TEST(OcOutputFilesTest, EndingSignalLeavesNoTemporaryFileAndEndsTheRunByIt) {
  // A lot of 10^7 items: the plan table of Wald's plan takes about 145 MB,
  // written over a good part of a second after a design of about as long.
  const Args big = {"--design", "sprt",   "--k",    "0",    "--plan", "big.csv",
                    "10000000", "100000", "200000", "0.95", "0.90"};
  struct Case {
    const char* label;
    int signal_number;
    bool during_write;
  };
  const Case cases[] = {
      {"SIGTERM while writing", SIGTERM, true},
      {"SIGINT while writing", SIGINT, true},
      {"SIGHUP while writing", SIGHUP, true},
      {"SIGTERM while designing", SIGTERM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    write_file(dir.in_work("big.csv"), "good\n");
    bool temporary_seen = false;
    BatchOptions options;
    options.while_running = [&](pid_t pid) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
      if (!c.during_write) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      } else {
        // The temporary file stands beside the old one while the table is
        // written.
        while (!temporary_seen && std::chrono::steady_clock::now() < deadline) {
          temporary_seen = list_dir(dir.work()).size() > 1;
          if (!temporary_seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      ::kill(pid, c.signal_number);
    };
    const BatchResult run = run_oc(dir, big, options);
    EXPECT_EQ(run.status, 128 + c.signal_number) << run.err;
    if (c.during_write) {
      EXPECT_TRUE(temporary_seen);
    } else {
      EXPECT_EQ(run.out, "") << "the summary came before the signal ended the run";
    }
    EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{"big.csv"});
    EXPECT_EQ(read_file(dir.in_work("big.csv")), "good\n");
  }
}

// Standard input a file: an output on it, by any name, would overwrite what
// the program was given.
TEST(OcOutputFilesTest, OutputOnStandardInputIsAUsageError) {
  ScratchDir dir;
  const std::string input = dir.root() + "/answers";
  fs::create_symlink(input, dir.in_work("input-link"));
  struct Case {
    std::string option;
    std::string path;
  };
  const Case cases[] = {
      {"--csv", "/dev/stdin"},
      {"--svg", "/proc/self/fd/0"},
      {"--plan", input},
      {"--csv", dir.in_work("input-link")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    BatchOptions options;
    options.program = KESTOR_OC_BINARY;
    const BatchResult run =
        run_without_terminal(dir, "input\n", Args{c.option, c.path} + kLot, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kestor-oc: option " + c.option + " names the standard input '" + c.path +
                           "'\nTry 'kestor-oc --help' for more information.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(input), "input\n");
  }
}

}  // namespace
}  // namespace kestor::e2e
