/*
 * Keeps a list of test entry points that each test file's static initializer fills before main,
 * then runs the one named by the first command-line argument. registerTest must finish for every
 * file before runNamedTest looks up the name. ownTestArguments relies on runningTestName, which
 * runNamedTest sets just before entering the test.
 */
#include "support/TestMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace muralis::test {

namespace {

struct RegisteredTest {
    QByteArray name; // the file's name without folder and extension
    const QMetaObject* testClass;
    TestEntry entry;
};

// Filled while the program starts (before main), read once main runs.
std::vector<RegisteredTest>& registeredTests()
{
    // A function-local static exists at the first registration, whatever order the files' static
    // initializers run in.
    static std::vector<RegisteredTest> tests;
    return tests;
}

QByteArray testNameOf(const char* sourceFile)
{
    QByteArray name(sourceFile);
    // With no '/', lastIndexOf gives -1, so the whole string is kept; "tests/engine/tst_a.cpp"
    // becomes "tst_a".
    name = name.mid(name.lastIndexOf('/') + 1);
    // Cuts at the first dot, so "tst_a.test.cpp" also gives "tst_a".
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QByteArray runningTestName;

void printRegisteredTests(const char* program)
{
    std::fprintf(stderr, "usage: %s TEST [QtTest options]\nwhere TEST is one of:\n", program);
    QByteArrayList names;
    for (const RegisteredTest& test : registeredTests())
        names << test.name;
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names)
        std::fprintf(stderr, "  %s\n", name.constData());
}

} // namespace

bool registerTest(const char* sourceFile, const QMetaObject& testClass, TestEntry entry)
{
    const QByteArray name = testNameOf(sourceFile);
    for (const RegisteredTest& test : registeredTests()) {
        if (test.name == name) {
            std::fprintf(stderr, "Two tests of this program are named %s\n", name.constData());
            // A duplicate would leave the second entry unreachable, since runNamedTest takes the
            // first match.
            std::abort();
        }
    }
    registeredTests().push_back({name, &testClass, entry});
    return true;
}

int runNamedTest(int argc, char* argv[])
{
    // A first argument starting with '-' is a QtTest option, not a test name.
    if (argc < 2 || argv[1][0] == '-') {
        printRegisteredTests(argv[0]);
        return 2;
    }
    for (const RegisteredTest& test : registeredTests()) {
        if (test.name != argv[1])
            continue;
        // The namespace named after the file keeps its names apart from the other
        // files' in the same program.
        const QByteArray scope = test.name + "::";
        // For the test "tst_a", the class name must start with "tst_a::".
        if (std::strncmp(test.testClass->className(), scope.constData(), size_t(scope.size())) != 0) {
            std::fprintf(stderr, "%s: the test class %s belongs in namespace %s\n", test.name.constData(),
                         test.testClass->className(), test.name.constData());
            return 2;
        }
        runningTestName = test.name;
        // QtTest reads the program's name and the options after it.
        argv[1] = argv[0];
        return test.entry(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "No test named %s in this program\n", argv[1]);
    printRegisteredTests(argv[0]);
    return 2;
}

QStringList ownTestArguments(const QStringList& testArguments)
{
    // The name comes first so the child's runNamedTest picks the same test.
    return QStringList{QString::fromLatin1(runningTestName)} + testArguments;
}

} // namespace muralis::test
