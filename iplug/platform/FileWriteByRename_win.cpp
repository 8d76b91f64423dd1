/*
 * Windows form of the write-by-rename save. It finds a free temporary name beside the path, writes
 * and flushes the bytes through the handle, closes it, and then moves it over the path. Win32
 * codes are carried to the end and turned into C runtime error numbers. After any failure past
 * creation, the temporary file is deleted.
 */
#include "iplug/platform/FileWriteByRename.h"
#include "iplug/platform/WideText.h"

#include <windows.h>

#include <cerrno>

namespace iplug {

namespace {

// The C runtime's error numbers for the failures a save meets.
int ErrnoOf(DWORD error)
{
  // Any code not listed becomes EINVAL, so callers can tell apart only missing paths, denied
  // access, existing names, a full disk and I/O faults.
  switch (error)
  {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_FAULT:
      return EIO;
    default:
      return EINVAL;
  }
}

// The error of the call that just failed; a write that wrote nothing without
// saying why counts as a write fault.
DWORD LastFailure()
{
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
  while (!bytes.empty())
  {
    // WriteFile takes a 32-bit count, so a larger view is written in slices of at most MAXDWORD
    // bytes.
    const DWORD wanted = bytes.size() > MAXDWORD ? MAXDWORD : DWORD(bytes.size());
    DWORD written = 0;
    // A call that succeeds but writes nothing stops the loop instead of spinning, and LastFailure
    // then reports a write fault.
    if (!WriteFile(file, bytes.data(), wanted, &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

} // namespace

int WriteFileByRename(const std::string& path, std::string_view bytes)
{
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kTemporaryNameAttempts; ++attempt)
  {
    temporary = Utf8ToWide(TemporaryPathBeside(path, "/\\", GetCurrentProcessId()));
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read at once, while it still belongs to CreateFileW; only an existing name moves on to the
    // next attempt.
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS)
      return ErrnoOf(error);
  }
  if (file == INVALID_HANDLE_VALUE)
    return EEXIST;

  DWORD failure = ERROR_SUCCESS;
  // The || stops at the first failure, so the buffers are flushed only after a complete write.
  if (!WriteAll(file, bytes) || !FlushFileBuffers(file))
    failure = LastFailure();
  // The handle is closed even after a failure, but a close error is kept only when nothing failed
  // before it.
  if (!CloseHandle(file) && failure == ERROR_SUCCESS)
    failure = LastFailure();
  if (failure == ERROR_SUCCESS &&
      !MoveFileExW(temporary.c_str(), Utf8ToWide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failure = LastFailure();
  if (failure == ERROR_SUCCESS)
    return 0;
  // Reached only after the file was created, so there is always a temporary file to delete.
  DeleteFileW(temporary.c_str());
  return ErrnoOf(failure);
}

} // namespace iplug
