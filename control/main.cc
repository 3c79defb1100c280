// kestor: item-by-item sequential sampling plans for the inspection of a lot.
#include "control/run_frame.h"

int main(int argc, char** argv) { return kestor::run_kestor(argc, argv); }
