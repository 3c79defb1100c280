#!/usr/bin/env bash
# Installs the built programs as a user would and runs the installed copies.
#
#   package_test.sh install BUILD_DIR SOURCE_DIR VERSION
#       `cmake --install` into a scratch prefix.
#   package_test.sh deb BUILD_DIR SOURCE_DIR VERSION
#       `cpack -G DEB`, then `dpkg -x` of the package into a scratch root.
#
# Either way the installed kestor runs without a terminal on answers from a
# file, in an empty directory, and must write exactly the golden console text
# and reports; both manual pages must render with `man -l` and pass
# `groff -ww` without a warning; the installed kestor-oc must report the same
# plan, and its examples in its page and in the README print what they show;
# the licence is the copyright file, every relative link of the installed
# documents names an installed file, and the package's Maintainer field is
# the configured one.
# CMAKE_COMMAND and CPACK_COMMAND name the tools (default: from PATH).
set -uo pipefail

mode=$1
build=$(cd "$2" && pwd) || exit 2
source=$(cd "$3" && pwd) || exit 2
version=$4
cmake=${CMAKE_COMMAND:-cmake}
cpack=${CPACK_COMMAND:-cpack}
golden=$source/tests/golden

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the installed kestor on a golden scenario in a fresh directory.
check_kestor_run() {
  local bin=$1 scenario=$2
  local dir
  dir=$(mktemp -d "$scratch/run.XXXXXX")
  local args=()
  [ -s "$golden/$scenario/args" ] && args=("$(cat "$golden/$scenario/args")")
  (cd "$dir" && setsid -w "$bin" "${args[@]}" <"$golden/$scenario/answers" >stdout 2>stderr)
  local status=$?
  [ "$status" -eq 0 ] || fail "$scenario: kestor exited with $status"
  [ -s "$dir/stderr" ] && fail "$scenario: kestor wrote on standard error: $(head -c 200 "$dir/stderr")"
  cmp -s "$dir/stdout" "$golden/$scenario/stdout" || fail "$scenario: console text differs"
  local plan_name detail_name
  { read -r plan_name; read -r detail_name; } <"$golden/$scenario/names"
  cmp -s "$dir/$plan_name" "$golden/$scenario/plan" || fail "$scenario: $plan_name differs"
  cmp -s "$dir/$detail_name" "$golden/$scenario/detail" || fail "$scenario: $detail_name differs"
}

# Renders an installed manual page as man(1) does and checks it for warnings.
# Leaves the rendered text in $scratch/NAME.txt.
check_page() {
  local page=$1 name=$2 title=$3
  local text=$scratch/$name.txt
  if [ ! -f "$page" ]; then
    fail "$name: no manual page at $page"
    return
  fi
  LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$text" 2>"$scratch/$name.err" ||
    fail "$name: man -l exited with $?"
  [ -s "$scratch/$name.err" ] && fail "$name: man -l warned: $(head -c 400 "$scratch/$name.err")"
  local lint
  lint=$(gzip -dc "$page" | LC_ALL=C groff -ww -z -man 2>&1)
  [ -n "$lint" ] && fail "$name: groff -ww warned: $lint"
  head -n 1 "$text" | grep -q "^$title(1) " || fail "$name: the page is not $title(1)"
  tail -n 1 "$text" | grep -q "KESTOR $version " || fail "$name: the footer does not carry KESTOR $version"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$text" || fail "$name: no $section section"
  done
}

# The installed kestor-oc $1: its version is the package's, the CSV header
# that its page documents is the one it writes, and the example chart
# installed in $2 is the chart it draws for that session, by the default
# design.
check_kestor_oc() {
  local bin=$1 docdir=$2
  local said
  said=$("$bin" --version)
  [ "$said" = "kestor-oc $version" ] || fail "kestor-oc --version says '$said'"
  local dir
  dir=$(mktemp -d "$scratch/oc.XXXXXX")
  (cd "$dir" && "$bin" --csv oc.csv --svg oc.svg 100 2 10 0.95 0.90 >summary) ||
    fail "kestor-oc exited with $?"
  cmp -s "$dir/oc.svg" "$docdir/kestor-oc-example.svg" ||
    fail "kestor-oc-example.svg is not the chart that kestor-oc draws for 100 2 10 0.95 0.90 (default design)"
  local written documented
  written=$(head -n 1 "$dir/oc.csv" | tr -d '\r')
  documented=$(grep -m 1 -E '^ +k,p,p_' "$scratch/kestor-oc.txt" | tr -d ' ')
  [ -n "$written" ] && [ "$written" = "$documented" ] ||
    fail "kestor-oc writes the CSV header '$written', its page documents '$documented'"
  # The default design's plan of this lot closes at 55 items, and no plan that
  # meets its risks can have J below 23.4789.
  grep -q '^The plan closes at sample size 55:' "$dir/summary" ||
    fail "kestor-oc does not report the plan that closes at sample size 55"
  grep -q 'no plan that meets these risks can have J below 23\.4789 ' "$dir/summary" ||
    fail "kestor-oc does not report the bound J >= 23.4789"
}

# Every relative link of the installed documents in $1 names an installed file.
check_links() {
  local docdir=$1 page target
  for page in "$docdir"/*.md; do
    while read -r target; do
      target=${target%%#*}
      [ -z "$target" ] || [[ $target == *://* ]] && continue
      [ -e "$docdir/$target" ] || fail "$(basename "$page") links to $target, which is not installed"
    done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](\(.*\))$/\1/')
  done
}

# Runs the examples of a document that call PROGRAM or head, with the
# installed kestor-oc BIN in place of PROGRAM, one after another in one scratch
# directory, and compares what each prints (both streams, CRs dropped) with
# the lines shown below it. An example is a line "INDENT$ command" followed by
# empty lines and lines that begin with INDENT.
#   check_examples DOC INDENT PROGRAM BIN exact|spaces
# With `spaces` every run of blanks and line breaks counts as one blank: a
# manual page breaks the lines that would not fit.
check_examples() {
  local doc=$1 indent=$2 program=$3 bin=$4 compare=$5
  local dir command="" shown="" line ran=0
  dir=$(mktemp -d "$scratch/examples.XXXXXX")
  check_example() {
    [[ $command == "$program "* || $command == "head "* ]] || return 0
    ran=$((ran + 1))
    local run=$command
    [[ $run == "$program "* ]] && run=$bin${run#"$program"}
    local printed expected
    printed=$(cd "$dir" && bash -c "$run" 2>&1 | tr -d '\r')
    expected=$(printf '%s' "$shown")
    local same=0
    if [ "$compare" = spaces ]; then
      [ "$(tr -s ' \n' '  ' <<<"$printed")" = "$(tr -s ' \n' '  ' <<<"$expected")" ] && same=1
    else
      [ "$printed" = "$expected" ] && same=1
    fi
    [ "$same" = 1 ] ||
      fail "$(basename "$doc"): '\$ $command' prints"$'\n'"$printed"$'\n'"where the document shows"$'\n'"$expected"
  }
  while IFS= read -r line; do
    if [[ $line == "$indent\$ "* ]]; then
      [ -n "$command" ] && check_example
      command=${line#"$indent\$ "}
      shown=""
    elif [ -n "$command" ] && [[ -z $line || $line == "$indent"* ]]; then
      shown+=${line#"$indent"}$'\n'
    elif [ -n "$command" ]; then
      check_example
      command=""
    fi
  done <"$doc"
  [ -n "$command" ] && check_example
  [ "$ran" -gt 0 ] || fail "$(basename "$doc"): no example of $program found"
}

# Everything that an installation under $1 (a prefix such as /usr) holds.
check_installation() {
  local prefix=$1
  for file in bin/kestor share/doc/kestor/README.md share/doc/kestor/plan-report.md \
              share/doc/kestor/examples/kestor.out; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
  done
  cmp -s "$prefix/share/doc/kestor/copyright" "$source/LICENSE" ||
    fail "share/doc/kestor/copyright is not the licence"
  check_links "$prefix/share/doc/kestor"
  check_page "$prefix/share/man/man1/kestor.1.gz" kestor KESTOR
  check_kestor_run "$prefix/bin/kestor" n100
  check_kestor_run "$prefix/bin/kestor" n2  # base name from the argument lot17.dat
  check_page "$prefix/share/man/man1/kestor-oc.1.gz" kestor-oc KESTOR-OC
  check_kestor_oc "$prefix/bin/kestor-oc" "$prefix/share/doc/kestor"
  check_examples "$scratch/kestor-oc.txt" "              " kestor-oc "$prefix/bin/kestor-oc" spaces
  check_examples "$prefix/share/doc/kestor/README.md" "    " ./build/release/oc/kestor-oc \
    "$prefix/bin/kestor-oc" exact
}

case $mode in
  install)
    "$cmake" --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
    check_installation "$scratch/prefix"
    ;;
  deb)
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
      >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
    deb=$scratch/package/kestor_${version}_$(dpkg --print-architecture).deb
    if [ ! -f "$deb" ]; then
      fail "no package $(basename "$deb"); cpack made: $(ls "$scratch/package")"
    else
      [ "$(dpkg-deb -f "$deb" Package)" = kestor ] || fail "the package is not named kestor"
      [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
      depends=$(dpkg-deb -f "$deb" Depends)
      [[ $depends == *libc6* && $depends == *libstdc++6* ]] ||
        fail "the package does not depend on libc6 and libstdc++6: '$depends'"
      maintainer=$(sed -n 's/^KESTOR_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
      [ -n "$maintainer" ] && [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
        fail "the Maintainer field is '$(dpkg-deb -f "$deb" Maintainer)', configured '$maintainer'"
      contents=$(dpkg-deb -c "$deb")
      expected=(./usr/bin/kestor ./usr/share/man/man1/kestor.1.gz ./usr/share/doc/kestor/copyright
                ./usr/bin/kestor-oc ./usr/share/man/man1/kestor-oc.1.gz)
      for path in "${expected[@]}"; do
        grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
      done
      dpkg -x "$deb" "$scratch/root" || fail "dpkg -x failed"
      check_installation "$scratch/root/usr"
    fi
    ;;
  *)
    echo "usage: $0 install|deb BUILD_DIR SOURCE_DIR VERSION" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $mode: all checks passed"
