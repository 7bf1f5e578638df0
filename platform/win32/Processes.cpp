/*
 * Starts programs with posix_spawn behind CreateProcessA and tracks them until their end is
 * collected. One call splits the command line, spawns, records the attempt and gives out two
 * handles to one shared Process. Queries, waits and closes look a handle up in the table and learn
 * of the end through Reap. The table's lock guards handles and records, while each Process has its
 * own lock for its end and its handle count.
 */
#include "platform/win32/Processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/win32/DeviceIo.h"
#include "platform/win32/Files.h"
#include "platform/win32/Threads.h"

extern char** environ;

namespace {

struct Process {
  pid_t pid;
  std::mutex lock;
  bool ended = false;
  // Means something only once ended is true.
  int code = 0;
  // Counted here because the shared_ptr's own count also includes the copies held by running
  // waits.
  int handles = 2;  // the process's and its first thread's

  // Collects the end when it came (or waits for it); answers whether it ended.
  bool Reap(bool wait) {
    std::lock_guard<std::mutex> guard(lock);
    // waitpid yields a child's end just once, so later calls must answer from what was stored.
    if (ended) return true;
    int status = 0;
    pid_t got = waitpid(pid, &status, wait ? 0 : WNOHANG);
    // With WNOHANG a running child gives 0 and a failure gives -1; both count as not ended.
    if (got != pid) return false;
    ended = true;
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
  }
};

// One object per handle, so closing the process handle leaves the thread handle usable.
struct ProcessHandle {
  std::shared_ptr<Process> process;
};

struct Table {
  std::mutex lock;
  std::set<ProcessHandle*> handles;
  std::vector<win32::ProcessCreation> creations;
};

Table& State() {
  static Table* table = [] {
    auto* made = new Table;
    // A kernel reset forgets the records only; open handles stay valid until their owners close
    // them.
    wdm::detail::OnReset([made] {
      std::lock_guard<std::mutex> guard(made->lock);
      made->creations.clear();
    });
    return made;
  }();
  return *table;
}

// The handle is compared as a pointer and not dereferenced, so a handle of another kind simply
// gives null.
ProcessHandle* Find(HANDLE handle) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto* h = static_cast<ProcessHandle*>(handle);
  return State().handles.count(h) ? h : nullptr;
}

HANDLE NewHandle(const std::shared_ptr<Process>& process, const char* what) {
  auto* h = new ProcessHandle{process};
  {
    std::lock_guard<std::mutex> guard(State().lock);
    State().handles.insert(h);
  }
  wdm::detail::TrackObject(h, what);
  return h;
}

void Record(const win32::ProcessCreation& call) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    State().creations.push_back(call);
  }
  // Unset or empty, the variable turns off the file log; the list above is kept either way.
  // Appending lets the lines of several runs and processes gather in one file.
  const char* log = std::getenv("KIVO_PROCESS_LOG");
  if (!log || !*log) return;
  if (FILE* file = std::fopen(log, "a")) {
    std::fprintf(file, "%s\t%s\t%d\t%X\t%d\n", call.application.c_str(), call.commandLine.c_str(),
                 call.inheritHandles ? 1 : 0, call.creationFlags, call.created ? 1 : 0);
    std::fclose(file);
  }
}

DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

// The block is a row of strings that each end in 0, closed by an empty one: A=1, 0, B=2, 0, 0
// gives two strings.
std::vector<std::string> EnvironmentOf(const char* block) {
  std::vector<std::string> strings;
  for (const char* at = block; *at; at += std::strlen(at) + 1) strings.emplace_back(at);
  return strings;
}

}  // namespace

std::vector<std::string> win32::SplitCommandLine(const char* commandLine) {
  std::vector<std::string> arguments;
  const char* at = commandLine ? commandLine : "";
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // The program's name: quotes group, backslashes are path separators.
  while (blank(*at)) ++at;
  // A null, empty or blank command line has no program and gives an empty list.
  if (!*at) return arguments;
  std::string first;
  bool quoted = false;
  // Blanks end the name only outside quotes, so "C:\My Dir\a.exe" x gives C:\My Dir\a.exe without
  // its quotes. An unclosed quote takes in the rest of the line.
  for (; *at && (quoted || !blank(*at)); ++at) {
    if (*at == '"')
      quoted = !quoted;
    else
      first += *at;
  }
  arguments.push_back(first);
  // The arguments: 2n backslashes before a quote give n and the quote groups;
  // 2n + 1 give n and a plain quote; inside quotes "" is a plain quote.
  for (;;) {
    while (blank(*at)) ++at;
    if (!*at) return arguments;
    std::string argument;
    quoted = false;
    while (*at && (quoted || !blank(*at))) {
      size_t slashes = 0;
      while (*at == '\\') ++slashes, ++at;
      if (*at == '"') {
        // Three backslashes and a quote give one backslash and a plain quote; four give two
        // backslashes, and the quote opens or closes a group.
        argument.append(slashes / 2, '\\');
        if (slashes % 2) {
          argument += '"';
        } else if (quoted && at[1] == '"') {
          argument += '"';
          // Steps over the first quote of the pair; the step below takes the second.
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        // Without a quote behind them, backslashes stand for themselves, so \\server keeps both.
        argument.append(slashes, '\\');
        // The run of backslashes may have ended at a blank or at the end of the line, which must
        // not be taken into the argument.
        if (*at && (quoted || !blank(*at))) argument += *at++;
      }
    }
    // Reached for "" as well, which gives an empty argument.
    arguments.push_back(argument);
  }
}

// Quotes arguments so that SplitCommandLine gives back the same text for those after the first.
std::string win32::JoinCommandLine(int count, char** arguments) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    std::string a = arguments[i];
    if (!line.empty() || i > 0) line += ' ';
    // An empty argument has to be quoted, or it would vanish between the blanks.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;
      continue;
    }
    line += '"';
    size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // Backslashes before a quote are doubled, and one more makes the quote plain: one backslash
      // and a quote become three backslashes and a quote. Before other characters they stay as
      // they are.
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                    STARTUPINFOA* startup, PROCESS_INFORMATION* information) {
  // Starts out as not created, so calls that fail are recorded too.
  win32::ProcessCreation call{application ? application : "", commandLine ? commandLine : "", inheritHandles != FALSE,
                              creationFlags, false};
  std::vector<std::string> arguments = win32::SplitCommandLine(commandLine);
  // The application, when given, decides which file runs; the command line then only supplies the
  // arguments.
  std::string program = application ? application : arguments.empty() ? "" : arguments.front();
  if (!startup || !information || program.empty()) {
    Record(call);
    SetLastError(!startup || !information ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // The new program expects its own name as argument 0.
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  // These pointers lead into the strings themselves, so arguments must not change until the spawn
  // is done; the same holds for the environment strings below.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> strings;
  std::vector<char*> envp;
  if (environment) {
    strings = EnvironmentOf(static_cast<const char*>(environment));
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string directory = win32::LocalPath(currentDirectory);
  if (currentDirectory) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  std::string local = win32::LocalPath(program.c_str());
  // posix_spawn returns its error number instead of setting errno, and it takes the path as given
  // without searching PATH.
  int error = posix_spawn(&pid, local.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  call.created = error == 0;
  Record(call);
  if (error != 0) {
    SetLastError(ErrorOf(error));
    return FALSE;
  }
  auto process = std::make_shared<Process>();
  process->pid = pid;
  information->hProcess = NewHandle(process, "process handle");
  information->hThread = NewHandle(process, "thread handle of a process");
  // The process id serves for its first thread as well.
  information->dwProcessId = information->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD code) {
  // An unknown handle and a null code pointer fail with the same error.
  ProcessHandle* h = Find(handle);
  if (!h || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *code = h->process->Reap(false) ? static_cast<DWORD>(h->process->code) : STILL_ACTIVE;
  return TRUE;
}

// Every thread ends with the process at once; nothing else runs (the
// runtime's exit would run destructors beside threads that still run).
void ExitProcess(UINT code) {
  // _exit does not flush stdio, so buffered output would be lost without this.
  std::fflush(nullptr);
  _exit(static_cast<int>(code));
}

// False means that the handle is not a process's and leaves *result unset; a timeout is still an
// answer of true.
bool win32::detail::WaitForProcess(HANDLE handle, DWORD milliseconds, DWORD* result) {
  ProcessHandle* h = Find(handle);
  if (!h) return false;
  // Keeps the Process alive if the handle is closed during the wait.
  std::shared_ptr<Process> process = h->process;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // The value 0xFFFFFFFF blocks in waitpid; any other timeout polls about once a millisecond.
    // The end is checked before the deadline, so a timeout of 0 still notices a process that has
    // ended.
    if (process->Reap(milliseconds == 0xFFFFFFFF)) {
      *result = WAIT_OBJECT_0;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) {
      *result = WAIT_TIMEOUT;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool win32::detail::CloseProcessHandle(HANDLE handle) {
  ProcessHandle* h = Find(handle);
  if (!h) return false;
  // Taken before the handle is deleted, because the count and the final collection below still
  // need the Process.
  std::shared_ptr<Process> process = h->process;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    // Leaves the table before the delete, so that later lookups no longer find it.
    State().handles.erase(h);
  }
  wdm::detail::UntrackObject(h);
  delete h;
  bool last;
  {
    std::lock_guard<std::mutex> guard(process->lock);
    // Counted under the process's lock, so when both handles are closed at once just one caller
    // sees 0.
    last = --process->handles == 0;
  }
  // The program runs on by itself; its end is still collected, so it leaves no trace.
  if (last && !process->Reap(false)) std::thread([process] { process->Reap(true); }).detach();
  return true;
}

// Answers a copy made under the lock, which later calls do not change.
std::vector<win32::ProcessCreation> win32::ProcessCreations() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().creations;
}

void win32::ClearProcessCreations() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().creations.clear();
}
