# Runs the kestor-oc executable as a user would and checks its exit status,
# standard output, standard error and files. Invoked by CTest as
#   cmake -DKESTOR_OC=<path> -DWORK_DIR=<dir> -DVERSION=<version> -P kestor_oc_cli_test.cmake

function(run expected_status)
  execute_process(COMMAND ${KESTOR_OC} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "kestor-oc ${ARGN}: status ${status}, expected ${expected_status}\n"
                        "stdout: ${out}\nstderr: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected to match '${pattern}':\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

run(0 --help)
expect("${out}" "^Usage: kestor-oc \\[--csv FILE\\] \\[--svg FILE\\] \\[--strict\\] \\[--compare\\]\n +N K1 K2 ACCEPT REJECT \\[--also N K1 K2 ACCEPT REJECT\\]...\n")
run(0 --version)
expect("${out}" "^kestor-oc ${VERSION}\n$")

# Usage errors: on standard error a line that names the argument and one that
# points to --help; status 2, nothing on standard output.
foreach(case "100;2;10;0.95|REJECT" "100;2;10;0.95;0.9x|0\\.9x"
             "40000;2;10;0.95;0.9|40000" "--bogus;100|--bogus"
             "--strict;100;2;10;0.95;0.9;--also;100;2;10|--also"
             "100;2;10;0.95;0.9;--also;1;2;x;0.9;0.9|--also: K2")
  string(REPLACE "|" ";" case "${case}")
  list(POP_BACK case named)
  set(args ${case})
  run(2 ${args})
  expect("${err}" "^kestor-oc: [^\n]*${named}[^\n]*\nTry 'kestor-oc --help' for more information\\.\n$")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "kestor-oc ${args} wrote to standard output: ${out}")
  endif()
endforeach()

# A full run with both files.
run(0 --csv "${WORK_DIR}/lot.csv" --svg=${WORK_DIR}/lot.svg 100 2 10 0.95 0.90)
expect("${out}" "The plan closes at sample size 53")
expect("${out}" "alpha = P\\(reject \\| k = 2\\) +0\\.05 +0\\.01333")
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected notes: ${err}")
endif()
# Read as bytes: a text read would drop the CRs. In an ASCII file "0d0a" and
# "0a" can only match at byte boundaries.
file(READ "${WORK_DIR}/lot.csv" csv HEX)
string(HEX "k,p_accept,p_reject,p_undecided,asn,aoq,ati" header)
string(HEX "0,1,0,0,24,0,24" first_row)
expect("${csv}" "^${header}0d0a${first_row}0d0a")
string(REGEX MATCHALL "0d0a" line_ends "${csv}")
list(LENGTH line_ends count)
string(REGEX MATCHALL "0a" all_line_ends "${csv}")
list(LENGTH all_line_ends all_count)
if(NOT count EQUAL 102 OR NOT all_count EQUAL 102)
  message(FATAL_ERROR "lot.csv: ${count} CR LF line ends of ${all_count}, expected a header "
                      "and 101 rows")
endif()
file(READ "${WORK_DIR}/lot.svg" svg)
expect("${svg}" "^<\\?xml[^\n]*\n<svg xmlns=\"http://www.w3.org/2000/svg\"")
expect("${svg}" "</svg>\n$")

# Corrections are noted, one line each, and the run goes on.
run(0 1 0 -4 0.3 1.5)
string(REGEX MATCHALL "kestor-oc: [^\n]+\n" notes "${err}")
list(LENGTH notes count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "expected 5 correction notes:\n${err}")
endif()
expect("${err}" "kestor-oc: N 1 corrected to 2: ")

# A capacity abort is noted, and the summary says which sample sizes count.
run(0 3000 30 300 0.95 0.90)
expect("${err}" "ran out of capacity at sample size 263: the denominator needs more than 100 packed words")
expect("${out}" "covers sample sizes 2 to 263")

# A file that cannot be written: status 1, the summary and the other file all the same.
run(1 --csv "${WORK_DIR}/no/such/dir/lot.csv" --svg "${WORK_DIR}/still.svg" 100 2 10 0.95 0.90)
expect("${err}" "^kestor-oc: cannot open ${WORK_DIR}/no/such/dir/lot.csv: ")
expect("${out}" "The plan closes at sample size 53")
if(NOT EXISTS "${WORK_DIR}/still.svg")
  message(FATAL_ERROR "the chart was not written")
endif()

# The verdict closes the summary. --strict turns a shortfall into status 3;
# a write failure (status 1) takes precedence.
run(0 --strict 100 2 10 0.95 0.90)
expect("${out}" "\n\nVerdict: the plan meets both risks and decides every lot.\n$")
run(0 1000 10 50 0.9 0.9)
run(3 --strict 1000 10 50 0.9 0.9)
expect("${out}" "Verdict: the plan falls short of what was asked.\n  The actual beta 0.103326 is worse than the nominal 0.1 by 0.00333")
run(3 --strict 1000 900 999 0.95 0.9)
expect("${out}" "The actual alpha 0.0503946 is worse than the nominal 0.05 by 0.000395")
run(3 --strict 40 10 11 0.999999 0.9)
expect("${out}" "The plan never rejects a lot")
expect("${out}" "P\\(undecided\\) is 0 at K1 = 10 and 0.996381 at K2 = 11")
run(3 --strict 32767 5 50 0.95 0.9)
expect("${out}" "The plan judges no sample size")
run(1 --strict --csv "${WORK_DIR}/no/such/dir/lot.csv" 1000 10 50 0.9 0.9)
run(0 20 1 2 0.5 0.5)
expect("${out}" "Largest ASN: 2.0000 at k = 0\n")

# --compare: one table, a row per plan. The binomial row's figures are those
# of an exact rational recursion over Wald's plan for this lot (ASN 39.8545
# at K1, 31.2426 at K2, alpha 2/990, ATI 40.0485 at K1); the single plan is
# n = 44, c = 2, found by exact rational search.
run(0 --compare --svg "${WORK_DIR}/compare.svg" 100 2 10 0.95 0.90)
expect("${out}" "\nplan +ASN at K1 +ASN at K2 +largest ASN +actual alpha +actual beta +AOQL +ATI at K1\n")
expect("${out}" "\nthis +31.2028 +22.4331 ")
expect("${out}" "\nbinomial +39.8545 +31.2426 +[0-9.]+ +0.0020202 +0.0435152 +[0-9.]+ +40.0485\n")
expect("${out}" "\nsingle +44.0000 +44.0000 +44.0000 ")
# Truncated at N = 100, Wald's lines leave lots of 4 to 6 nonconforming items
# undecided, 5 most often: 0.38425 by the same exact recursion.
expect("${out}" "\n +falls short: leaves lots undecided \\(P = 0 at K1, 0 at K2, up to 0.3842 at k = 5\\)\\.\n")
expect("${out}" "n = 44 items; accept when at most c = 2 of them")
expect("${out}" "\nAt K1 = 2 this plan inspects 31.20 items on average, 8.65 \\(21.7%\\) fewer than the binomial plan's 39.85 and 12.80 \\(29.1%\\) fewer than the single plan's 44.00.\n$")
file(READ "${WORK_DIR}/compare.svg" svg)
expect("${svg}" ">binomial<")
expect("${svg}" ">single<")
run(0 --compare 40 10 40 0.95 0.90)
expect("${out}" "\nbinomial +not defined: K2 = N")

# --also: further plans on the chart; the summary and the CSV stay the first plan's.
run(0 --svg "${WORK_DIR}/also.svg" --csv "${WORK_DIR}/also.csv" 100 2 10 0.95 0.90
    --also 200 4 20 0.95 0.90 --also 1 0 -4 0.3 1.5)
expect("${out}" "The plan closes at sample size 53")
expect("${err}" "kestor-oc: --also: N 1 corrected to 2: ")
file(READ "${WORK_DIR}/also.svg" svg)
expect("${svg}" ">N = 200, K1 = 4, K2 = 20, 0.95/0.9<")
file(READ "${WORK_DIR}/lot.csv" first)
file(READ "${WORK_DIR}/also.csv" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the CSV with --also is not the first plan's")
endif()
