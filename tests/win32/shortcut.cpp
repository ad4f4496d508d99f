// Reads a shortcut (.lnk) as the Windows shell does when a user opens it,
// for the installer's tests under Wine: prints its target, its arguments,
// its working folder and its icon, one `key=value` line each (UTF-8); exits
// 1 when the shell cannot read it.
//
//   shortcut.exe PATH.lnk

#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

int Read(const wchar_t* path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    std::fprintf(stderr, "shortcut.exe: no shell link object\n");
    return 1;
  }
  int status = 1;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path, STGM_READ))) {
      wchar_t target[MAX_PATH] = L"", arguments[1024] = L"", folder[MAX_PATH] = L"",
              icon[MAX_PATH] = L"";
      int iconIndex = 0;
      // No resolving: what the shortcut says, not what the shell would find
      // in its place.
      link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
      link->GetArguments(arguments, 1024);
      link->GetWorkingDirectory(folder, MAX_PATH);
      link->GetIconLocation(icon, MAX_PATH, &iconIndex);
      std::printf("target=%s\narguments=%s\nfolder=%s\nicon=%s,%d\n", Narrow(target).c_str(),
                  Narrow(arguments).c_str(), Narrow(folder).c_str(), Narrow(icon).c_str(),
                  iconIndex);
      status = 0;
    } else {
      std::fprintf(stderr, "shortcut.exe: the shell cannot read %s\n", Narrow(path).c_str());
    }
    file->Release();
  }
  link->Release();
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: shortcut.exe PATH.lnk\n");
    return 2;
  }
  CoInitialize(nullptr);
  const int status = Read(argv[1]);
  CoUninitialize();
  return status;
}
