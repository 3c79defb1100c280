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

# Runs kestor-oc with standard output into `out_file`.
function(run_to out_file expected_status)
  execute_process(COMMAND ${KESTOR_OC} ${ARGN} RESULT_VARIABLE status OUTPUT_FILE "${out_file}"
                  ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "kestor-oc ${ARGN} > ${out_file}: status ${status}, expected "
                        "${expected_status}\nstderr: ${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Runs kestor-oc under a shell's file-size limit of `blocks` blocks, with
# SIGXFSZ as the shell leaves it: by default it ends the process.
function(run_limited blocks expected_status)
  execute_process(COMMAND sh -c "ulimit -f ${blocks} && exec \"$0\" \"$@\"" ${KESTOR_OC} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "ulimit -f ${blocks}; kestor-oc ${ARGN}: status ${status}, expected "
                        "${expected_status}\nstderr: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_file path content)
  file(READ "${path}" got)
  if(NOT got STREQUAL content)
    message(FATAL_ERROR "${path} holds '${got}', expected '${content}'")
  endif()
endfunction()

# No temporary file is left beside the outputs.
function(expect_no_leftovers)
  file(GLOB leftovers "${WORK_DIR}/.*")
  if(leftovers)
    message(FATAL_ERROR "left behind: ${leftovers}")
  endif()
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected to match '${pattern}':\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

run(0 --help)
expect("${out}" "^Usage: kestor-oc \\[--classic\\] \\[--k LIST\\] \\[--csv FILE\\] \\[--svg FILE\\] \\[--plan FILE\\]\n +\\[--strict\\] \\[--compare\\] N K1 K2 ACCEPT REJECT\n +\\[--also N K1 K2 ACCEPT REJECT\\]...\n")
run(0 --version)
expect("${out}" "^kestor-oc ${VERSION}\n$")

# Usage errors: on standard error a line that names the argument and one that
# points to --help; status 2, nothing on standard output and no file written.
set(values 100 2 10 0.95 0.9)
set(dup "${WORK_DIR}/dup")
foreach(case
    "100;2;10;0.95|missing argument REJECT"
    "100;2;10;0.95;0.9x|REJECT: '0.9x' is not"
    "2147483648;2;10;0.95;0.9|N: 2147483648 is outside -2147483648..2147483647"
    "--classic;40000;2;10;0.95;0.9|N: 40000 is above 32767"
    "--bogus;100|unknown option '--bogus'"
    "--csv;${dup};--svg;${dup};${values}|options --csv and --svg name the same file"
    "--csv;${dup};--csv;${dup}.2;${values}|option --csv given twice"
    "--classic;${values};--classic|option --classic given twice"
    "--csv;--svg;${dup};${values}|option --csv needs a file name"
    "${values};--plan|option --plan needs a file name"
    "--k;5,x;${values}|--k: 'x' is not a whole number"
    "--k;101;${values}|--k: 101 is outside 0..N = 100"
    "--strict;${values};--strict|option --strict given twice"
    "--strict;100;2;10;0.95;0.9;--also;100;2;10|option --also needs five values"
    "100;2;10;0.95;0.9;--also;1;2;x;0.9;0.9|--also: K2: 'x' is not a whole number"
    "--classic;${values};--also;40000;2;10;0.95;0.9|--also: N: 40000 is above 32767")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts message)
  run(2 ${parts})
  expect("${err}" "^kestor-oc: [^\n]*${message}[^\n]*\nTry 'kestor-oc --help' for more information\\.\n$")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "kestor-oc ${parts} wrote to standard output: ${out}")
  endif()
  if(EXISTS "${dup}" OR EXISTS "${dup}.2")
    message(FATAL_ERROR "kestor-oc ${parts} wrote a file")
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

# The classic search: a capacity abort is noted, the summary says which
# sample sizes count, and the plan table ends there.
run(0 --classic --plan "${WORK_DIR}/classic_plan.csv" 3000 30 300 0.95 0.90)
expect("${err}" "ran out of capacity at sample size 263: the denominator needs more than 100 packed words")
expect("${out}" "covers sample sizes 2 to 263")
file(STRINGS "${WORK_DIR}/classic_plan.csv" plan_rows)
list(LENGTH plan_rows count)
list(GET plan_rows -1 last_row)
if(NOT count EQUAL 263 OR NOT last_row MATCHES "^263,")
  message(FATAL_ERROR "classic_plan.csv: ${count} lines ending in '${last_row}', expected a "
                      "header and sample sizes 2 to 263")
endif()
# The exact search has no capacity to run out of.
run(0 3000 30 300 0.95 0.90)
expect("${out}" "The plan closes at sample size")
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected notes: ${err}")
endif()

# The plan table: LF line ends, a row per sample size from 2, empty fields
# where a number is missing. At n = 2 of N 100, K1 2, K2 10 no count accepts
# and d = 2 rejects: R(2, 0) = C(90,2)/C(98,2) = 0.843 and R(2, 1) =
# 10*90/(2*98) = 4.59 lie between B = 0.105 and A = 18, R(2, 2) = 45 >= A.
run(0 --plan "${WORK_DIR}/plan.csv" 100 2 10 0.95 0.90)
expect("${out}" "The plan closes at sample size 53: accept with 2 or fewer nonconforming, reject with 3")
file(READ "${WORK_DIR}/plan.csv" plan)
expect("${plan}" "^n,acceptance,rejection\n2,,2\n3,,")
expect("${plan}" "\n53,2,3\n$")
if(plan MATCHES "\r")
  message(FATAL_ERROR "plan.csv has a CR")
endif()
file(STRINGS "${WORK_DIR}/plan.csv" plan_rows)
set(n 1)
foreach(row IN LISTS plan_rows)
  if(n GREATER 1 AND NOT row MATCHES "^${n},[0-9]*,[0-9]*$")
    message(FATAL_ERROR "plan.csv: '${row}' where sample size ${n} was expected")
  endif()
  math(EXPR n "${n} + 1")
endforeach()

# Only the k asked for, by rising k, each once.
run(0 --k 100,0,5,5 --csv "${WORK_DIR}/some.csv" 100 2 10 0.95 0.90)
expect("${out}" "over the 5 values of k evaluated")
file(STRINGS "${WORK_DIR}/some.csv" some_rows)
list(TRANSFORM some_rows REPLACE ",.*" "")
if(NOT some_rows STREQUAL "k;0;5;100")
  message(FATAL_ERROR "some.csv has the rows of ${some_rows}")
endif()

# A lot above 20000 items: a grid of 1001 values of k with every k within 50
# of K1 and of K2, 0 and N, and no progress shown without a terminal.
run(0 --csv "${WORK_DIR}/grid.csv" --svg "${WORK_DIR}/grid.svg" 30000 300 1500 0.95 0.90)
expect("${out}" "over the 1001 values of k evaluated, not every k = 0..30000")
if(NOT err STREQUAL "")
  message(FATAL_ERROR "a run without a terminal wrote to standard error: ${err}")
endif()
file(STRINGS "${WORK_DIR}/grid.csv" grid_rows)
list(POP_FRONT grid_rows)
list(TRANSFORM grid_rows REPLACE ",.*" "")
list(LENGTH grid_rows count)
if(NOT count EQUAL 1001)
  message(FATAL_ERROR "grid.csv: ${count} rows, expected 1001")
endif()
set(want 0 30000)
foreach(k RANGE 250 350)
  list(APPEND want ${k})
endforeach()
foreach(k RANGE 1450 1550)
  list(APPEND want ${k})
endforeach()
foreach(k IN LISTS want)
  list(FIND grid_rows ${k} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "grid.csv has no row for k = ${k}")
  endif()
endforeach()
file(READ "${WORK_DIR}/grid.svg" svg)
expect("${svg}" "</svg>\n$")
# A run of about two seconds, which shows a bar at a terminal, shows nothing
# without one.
run(0 15000 7400 7500 0.95 0.90)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "a long run without a terminal wrote to standard error: ${err}")
endif()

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
# A plan that does not close, or judges nothing, comes from the classic
# search only: every exact plan closes by n = N.
run(3 --strict --classic 40 10 11 0.999999 0.9)
expect("${out}" "The plan never rejects a lot")
expect("${out}" "P\\(undecided\\) is 0 at K1 = 10 and 0.996381 at K2 = 11")
run(3 --strict --classic 32767 5 50 0.95 0.9)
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

# Output that cannot be written is a failure: standard output full, for the
# summary, --help and --version alike.
foreach(args "100;2;10;0.95;0.90" "--help" "--version")
  run_to(/dev/full 1 ${args})
  expect("${err}" "^kestor-oc: cannot write standard output: No space left on device\n$")
endforeach()
run(1 --csv /dev/full 100 2 10 0.95 0.90)
expect("${err}" "^kestor-oc: cannot write /dev/full: No space left on device\n$")

# A folder where the file should be: status 1, the folder as it was.
file(MAKE_DIRECTORY "${WORK_DIR}/folder")
run(1 --svg "${WORK_DIR}/folder" 100 2 10 0.95 0.90)
expect("${err}" "^kestor-oc: cannot open ${WORK_DIR}/folder: Is a directory\n$")
if(NOT IS_DIRECTORY "${WORK_DIR}/folder")
  message(FATAL_ERROR "the folder is gone")
endif()

# Past the file-size limit each write fails, the old files stay as they were
# and no partial file is left, though SIGXFSZ would end the process.
foreach(name good.csv good.svg good_plan.csv)
  file(WRITE "${WORK_DIR}/${name}" "good\n")
endforeach()
run_limited(4 1 --csv "${WORK_DIR}/good.csv" --svg "${WORK_DIR}/good.svg"
            --plan "${WORK_DIR}/good_plan.csv" 3000 30 300 0.95 0.90)
expect("${out}" "The plan closes at sample size")
foreach(name good.csv good.svg good_plan.csv)
  expect("${err}" "kestor-oc: cannot write ${WORK_DIR}/${name}: File too large\n")
  expect_file("${WORK_DIR}/${name}" "good\n")
endforeach()
expect_no_leftovers()
# Under the limit the same files are replaced whole.
run(0 --csv "${WORK_DIR}/good.csv" 100 2 10 0.95 0.90)
file(STRINGS "${WORK_DIR}/good.csv" rows)
list(LENGTH rows count)
if(NOT count EQUAL 102)
  message(FATAL_ERROR "good.csv: ${count} lines after a successful write, expected 102")
endif()
expect_no_leftovers()

# Through a link the file behind it is replaced and the link stays; a
# stream is written in place even when a regular file stands behind it.
file(CREATE_LINK "${WORK_DIR}/good_plan.csv" "${WORK_DIR}/link.csv" SYMBOLIC)
run(0 --plan "${WORK_DIR}/link.csv" 100 2 10 0.95 0.90)
if(NOT IS_SYMLINK "${WORK_DIR}/link.csv")
  message(FATAL_ERROR "link.csv is no longer a link")
endif()
file(READ "${WORK_DIR}/good_plan.csv" plan)
expect("${plan}" "\n53,2,3\n$")
run_to("${WORK_DIR}/both.txt" 0 --plan /dev/stdout 100 2 10 0.95 0.90)
file(READ "${WORK_DIR}/both.txt" both)
expect("${both}" "^Lot size N = 100.*\nn,acceptance,rejection\n2,,2\n.*\n53,2,3\n$")
expect_no_leftovers()
