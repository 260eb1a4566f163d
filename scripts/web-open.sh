# Sourced by the scripts that drive the browser build in the browser engines:
# builds it into BUILD_DIR (their first argument, build-web by default), then
# readies the browser tests' node modules (puppeteer-core from npm, exactly as
# package-lock.json has it; it never downloads a browser). Leaves `here` (the project) and `build` (an
# absolute path) set, and tests/web the working folder. With web_build_quiet
# set, the build says nothing.
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
case $build in /*) ;; *) build=$here/$build ;; esac
if [ -n "${web_build_quiet:-}" ]; then
  sh "$here/scripts/web-build.sh" "$build" >/dev/null
else
  sh "$here/scripts/web-build.sh" "$build"
fi
cd "$here/tests/web"
npm ci --no-audit --no-fund --loglevel=error
