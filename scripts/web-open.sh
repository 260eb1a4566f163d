# Sourced by the scripts that drive the browser build in the browser engines:
# builds it into BUILD_DIR (their first argument, build-web by default), then
# readies the browser tests' node modules (puppeteer-core from npm, exactly as
# package-lock.json has it; it never downloads a browser) and the locales
# that set WebKitGTK's language. Leaves `here` (the project) and `build` (an
# absolute path) set, MINDPEEK_LOCALES exported, and tests/web the working
# folder. With web_build_quiet set, the build says nothing.
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
case $build in /*) ;; *) build=$here/$build ;; esac
if [ -n "${web_build_quiet:-}" ]; then
  sh "$here/scripts/web-build.sh" "$build" >/dev/null
else
  sh "$here/scripts/web-build.sh" "$build"
fi
# WebKitGTK speaks its locale's language (tests/web/engines.mjs): an English
# and a Russian one, compiled from the locales package's sources into the
# build folder, so that the machine need have neither.
MINDPEEK_LOCALES=$build/locales
export MINDPEEK_LOCALES
for locale in en_US ru_RU; do
  [ -f "$MINDPEEK_LOCALES/$locale.UTF-8/LC_CTYPE" ] && continue
  mkdir -p "$MINDPEEK_LOCALES"
  # localedef ends with status 1 on its own warnings, the locale written.
  localedef -i "$locale" -f UTF-8 "$MINDPEEK_LOCALES/$locale.UTF-8" >/dev/null 2>&1 || true
  [ -f "$MINDPEEK_LOCALES/$locale.UTF-8/LC_CTYPE" ] ||
    { echo "mindpeek: web tests: cannot compile the locale $locale (install the package locales)" >&2; exit 1; }
done
cd "$here/tests/web"
npm ci --no-audit --no-fund --loglevel=error
