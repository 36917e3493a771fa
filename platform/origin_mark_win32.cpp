// The zone information of a downloaded file on Windows (see origin_mark.h).
#include "origin_mark.h"

#include <windows.h>
#include <shobjidl.h>

#include "win32_text.h"

namespace harvalo {
namespace {

// The attachment services tell apart the programs that save files by a GUID of their own.
// {6C1B6F0C-3D0E-4C64-9A5E-2B7C8F1D4A21}
constexpr GUID kHarvaloClient = {0x6c1b6f0c, 0x3d0e, 0x4c64, {0x9a, 0x5e, 0x2b, 0x7c, 0x8f, 0x1d, 0x4a, 0x21}};

std::wstring wideAddress(const std::string& address) { return std::wstring(address.begin(), address.end()); }

// Whether the volume that holds `path` keeps named streams (NTFS does; FAT and most shares do not).
bool keepsNamedStreams(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  const BOOL known = GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  CloseHandle(file);
  return known && (flags & FILE_NAMED_STREAMS) != 0;
}

void writeZoneStream(const std::wstring& path, const std::string& address, const std::string& referrer) {
  if (!keepsNamedStreams(path)) return;
  const std::string text = zoneIdentifierText(address, referrer);
  HANDLE stream = CreateFileW((path + L":Zone.Identifier").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  (void)WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(stream);
}

}  // namespace

void writeZoneInformation(const std::string& path, const std::string& address, const std::string& referrer) {
  const std::wstring wide = widePath(path);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAttachmentExecute* attachment = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AttachmentServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAttachmentExecute,
                                 reinterpret_cast<void**>(&attachment)))) {
    // The system's own way: it writes the zone as the user's policy says (or not at all), and may
    // have the file scanned.
    if (SUCCEEDED(attachment->SetClientGuid(kHarvaloClient)) && SUCCEEDED(attachment->SetLocalPath(wide.c_str())) &&
        SUCCEEDED(attachment->SetSource(wideAddress(address).c_str())) &&
        (referrer.empty() || SUCCEEDED(attachment->SetReferrer(wideAddress(referrer).c_str())))) {
      (void)attachment->Save();
    }
    attachment->Release();
  } else {
    writeZoneStream(wide, address, referrer);  // no attachment services on this system
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace harvalo
