# A form upload's Content-Type and body.
lumivale_add_fuzzer(fuzz_multipart_form
  SOURCES ${PROJECT_SOURCE_DIR}/server/pages/MultipartForm.cpp
  LIBRARIES Qt6::Core)
