# Writes the site's service worker: the site's files with their SHA-256, and a
# cache name that changes whenever any of them does.
#   cmake -DSITE_DIR=... -DTEMPLATE=... -DFILES="a;b;c" -P make_service_worker.cmake
set(digests "")
set(entries "")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE_DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND entries "\n  '${file}': '${digest}',")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES "${entries}\n")
configure_file(${TEMPLATE} ${SITE_DIR}/sw.js @ONLY)
