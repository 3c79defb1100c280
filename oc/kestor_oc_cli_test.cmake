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
expect("${out}" "^Usage: kestor-oc \\[--csv FILE\\] \\[--svg FILE\\] N K1 K2 ACCEPT REJECT\n")
run(0 --version)
expect("${out}" "^kestor-oc ${VERSION}\n$")

# Usage errors: on standard error a line that names the argument and one that
# points to --help; status 2, nothing on standard output.
foreach(case "100;2;10;0.95|REJECT" "100;2;10;0.95;0.9x|0\\.9x"
             "40000;2;10;0.95;0.9|40000" "--bogus;100|--bogus")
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
