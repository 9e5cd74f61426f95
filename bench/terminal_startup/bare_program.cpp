// What the terminal interface's start-up is measured against: a C++ program
// that links the same libraries as the program's core (libcurl, OpenSSL, ICU)
// and prints the version line, nothing else.

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <unicode/utypes.h>

#include <iostream>

int main(int argc, char** /*argv*/) {
  std::ios::sync_with_stdio(false);
  // Never true: keeps each library needed without running any of it.
  if (argc > 99) {
    std::cout << curl_version() << OpenSSL_version(OPENSSL_VERSION) << u_errorName(U_ZERO_ERROR);
  }
  std::cout << VERSION_LINE "\n";
  return 0;
}
