/*
 * Gives the one line of text for a result code; the views point at string literals, so they stay
 * valid for the whole run.
 */
#include "files/io_result.h"

namespace korveda {

std::string_view IoResultText(ResultCode code) {
  switch (code) {
    case kOk:
      return "Succesful";
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      return "File access denied";
    case kInvalidHandle:
      return "Invalid file handle";
    case kNotEnoughMemory:
      return "Not enough memory";
    case kInvalidFormat:
      return "Invalid format";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    // Codes without a case, such as kAlreadyExists, share this text.
    default:
      return "Unexpected error";
  }
}

}  // namespace korveda
