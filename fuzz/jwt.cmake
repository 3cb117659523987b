# Bearer tokens, both as sent and re-signed with the server's key so that the
# header and claims behind a valid signature are reached.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_SODIUM REQUIRED IMPORTED_TARGET libsodium)
lumivale_add_fuzzer(fuzz_jwt
  SOURCES ${PROJECT_SOURCE_DIR}/server/auth/TokenService.cpp
  LIBRARIES Qt6::Core PkgConfig::FUZZ_SODIUM)
