# SHA-1 and SHA-256 digests (OpenSSL libcrypto) and the file-digest cache.
target_sources(qorcim PRIVATE
  digest/HashGenerator.cpp
  digest/FileDigest.cpp)
target_link_libraries(qorcim PRIVATE OpenSSL::Crypto)

target_sources(qorcim_test PRIVATE tests/test_digest.cpp)
