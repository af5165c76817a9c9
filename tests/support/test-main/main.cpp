#include "support/TestMain.h"

// A test program of one folder of tests/: runs the test its first argument names.
int main(int argc, char* argv[])
{
    return muralis::test::runNamedTest(argc, argv);
}
