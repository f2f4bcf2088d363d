#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include <windows.h>

namespace {

// Depth first; a link to a directory goes as a link, its target stays.
void remove_tree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string inside = path + "\\" + name;
      // Read-only, hidden and system files must be made plain to go.
      SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
      const bool is_directory = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool is_link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      if (is_directory && !is_link)
        remove_tree(inside);
      else if (is_directory)
        RemoveDirectoryA(inside.c_str());
      else
        DeleteFileA(inside.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

// Under the user's temporary directory (%TEMP%), with a name of its own.
ScratchDir::ScratchDir() {
  char root[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof root, root);
  std::string base(root, n > 0 && n <= MAX_PATH ? n : 0);
  if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  static unsigned counter = 0;
  const unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (int attempt = 0; !base.empty() && attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "\\fenwa-test-%08X", seed + ++counter * 40503u);
    if (CreateDirectoryA((base + name).c_str(), nullptr)) {
      path_ = base + name;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  const std::string message = "cannot make a scratch directory under " + base;
  ADD_FAILURE() << message;
  throw std::runtime_error(message);
}

ScratchDir::~ScratchDir() { remove_tree(path_); }
