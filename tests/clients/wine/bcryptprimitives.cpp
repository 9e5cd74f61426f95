// A stand-in for Windows' bcryptprimitives.dll, for the tests only: the
// Windows builds of Claude Code and Codex import ProcessPrng from it, and Wine 8
// has no such DLL. It fills the buffer from the system's random source, as the
// real one does, and like it never fails. Nothing that ships carries it.

#include <windows.h>
#include <bcrypt.h>

extern "C" __declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length) {
  while (length > 0) {
    const ULONG part = length > 0x40000000 ? 0x40000000 : static_cast<ULONG>(length);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, data, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return FALSE;
    }
    data += part;
    length -= part;
  }
  return TRUE;
}
