#!/usr/bin/env bash
# ./run setup with the package tools faked: it waits while another install
# holds apt's lock (a bounded time, saying so), fails at once on other apt
# errors, and generates the decimal-comma locale the locale test needs.
# Nothing of the machine is touched: every tool it would change things with
# is a stand-in on PATH.
set -uo pipefail
ROOT=${1:?usage: setup_test.sh REPO}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fails=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}

mkdir -p "$T/bin"
# Root, every package missing, apt-get held by another install for $LOCKED_CALLS calls.
cat >"$T/bin/id" <<'X'
#!/bin/sh
echo 0
X
cat >"$T/bin/dpkg-query" <<'X'
#!/bin/sh
echo "deinstall ok config-files"
X
cat >"$T/bin/apt-get" <<'X'
#!/bin/sh
n=$(cat "$FAKE/apt-calls" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" >"$FAKE/apt-calls"
if [ "$n" -le "$LOCKED_CALLS" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
if [ -n "${OTHER_ERROR:-}" ]; then
  echo "E: The repository is not signed." >&2
  exit 100
fi
echo "$*" >>"$FAKE/apt-done"
X
# The locales: only C until locale-gen has made the comma one.
cat >"$T/bin/locale" <<'X'
#!/bin/sh
printf 'C\nC.utf8\nPOSIX\n'
[ -f "$FAKE/generated" ] && echo de_DE.utf8
exit 0
X
cat >"$T/bin/locale-gen" <<'X'
#!/bin/sh
echo "$*" >"$FAKE/locale-gen-args"
grep -q '^de_DE.UTF-8 UTF-8' "$MOTOS_LOCALE_GEN" && touch "$FAKE/generated"
X
for tool in localedef sudo; do printf '#!/bin/sh\necho "unexpected: %s $*" >&2\nexit 1\n' "$tool" >"$T/bin/$tool"; done
chmod +x "$T/bin/"*

# One set-up in a fresh fake folder; prints its output, returns its status.
setup() {
  rm -rf "$T/fake" && mkdir -p "$T/fake"
  printf '# en_US.UTF-8 UTF-8\n# de_DE.UTF-8 UTF-8\n# fr_FR.UTF-8 UTF-8\n' >"$T/fake/locale.gen"
  env PATH="$T/bin:$PATH" FAKE="$T/fake" MOTOS_LOCALE_GEN="$T/fake/locale.gen" MOTOS_APT_LOCK_POLL=0.1 "$@" \
    bash "$ROOT/run" setup 2>&1
}

# The lock is free after three tries: the set-up waits, says so, and installs.
out=$(setup MOTOS_APT_LOCK_WAIT=30 LOCKED_CALLS=3)
rc=$?
echo "$out" | sed 's/^/  | /'
check "waits for the lock and then installs" test $rc -eq 0
check "says it waits, naming the lock" grep -q "another install holds the package manager's lock" <<<"$out"
check "quotes apt's line about the holder" grep -q "held by process 4242" <<<"$out"
check "update and install ran once each after the wait" \
  test "$(cut -d' ' -f1 "$T/fake/apt-done" | tr '\n' ' ')" = "update install "
check "the install includes the locales package" grep -qw locales "$T/fake/apt-done"
check "the comma locale is enabled in locale.gen" grep -q '^de_DE.UTF-8 UTF-8' "$T/fake/locale.gen"
check "the other locales are left as they were" grep -q '^# fr_FR.UTF-8 UTF-8' "$T/fake/locale.gen"
check "locale-gen keeps the locales already made" grep -q -- '--keep-existing' "$T/fake/locale-gen-args"

# The lock never comes free: a bounded wait, then a clear failure.
start=$(date +%s)
out=$(setup MOTOS_APT_LOCK_WAIT=1 LOCKED_CALLS=1000)
rc=$?
echo "$out" | sed 's/^/  | /'
check "gives up when the lock stays held" test $rc -ne 0
check "says it gave up and what to do" grep -q "gave up after 1 s waiting for the package manager" <<<"$out"
check "the wait was bounded" test $(($(date +%s) - start)) -lt 10

# Any other apt failure is not waited for.
out=$(setup MOTOS_APT_LOCK_WAIT=30 LOCKED_CALLS=0 OTHER_ERROR=1)
rc=$?
check "another apt error fails at once" test $rc -ne 0
check "with apt's own message" grep -q "not signed" <<<"$out"
check "without waiting" test "$(cat "$T/fake/apt-calls")" = 1

[ $fails -eq 0 ] && echo "all passed" || echo "$fails failed"
exit $((fails > 0))
