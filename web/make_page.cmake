# Writes the site's page: web/index.html with the back end's face chooser
# written into its head, where it runs before anything else has loaded.
#   cmake -DPAGE=... -DFACE_JS=... -DOUTPUT=... -P make_page.cmake
file(READ ${FACE_JS} MINDPEEK_FACE_JS)
configure_file(${PAGE} ${OUTPUT} @ONLY)
