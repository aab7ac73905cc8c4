#pragma once

// The client's tests are GoogleTest tests. QtTest's checks report to
// QtTest, which no GoogleTest test reads, and a failed one returns from
// the test: the test ends early and passes. Every client test source
// starts from this header (the test programs' precompiled header), which
// reads QtTest's check macros and takes them away; QtTest's headers,
// included after it, keep them away through their include guard. A check
// is an EXPECT_/ASSERT_; a wait is waitFor (or waitForEqual) of
// testing/qt_wait.h under one.

#include <QtTest/qtestcase.h>

#define NYX_NO_QTEST_CHECK(name)                                           \
  static_assert(false, name                                                \
                " reports to QtTest, which no GoogleTest test reads: use " \
                "EXPECT_/ASSERT_, and waitFor of testing/qt_wait.h to wait")

#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QVERIFY_EXCEPTION_THROWN
#undef QFAIL
#undef QSKIP
#undef QEXPECT_FAIL
#undef QFETCH
#undef QFETCH_GLOBAL
#undef QTEST
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QVERIFY(...) NYX_NO_QTEST_CHECK("QVERIFY")
#define QVERIFY2(...) NYX_NO_QTEST_CHECK("QVERIFY2")
#define QCOMPARE(...) NYX_NO_QTEST_CHECK("QCOMPARE")
#define QVERIFY_EXCEPTION_THROWN(...) \
  NYX_NO_QTEST_CHECK("QVERIFY_EXCEPTION_THROWN")
#define QFAIL(...) NYX_NO_QTEST_CHECK("QFAIL")
#define QSKIP(...) NYX_NO_QTEST_CHECK("QSKIP")
#define QEXPECT_FAIL(...) NYX_NO_QTEST_CHECK("QEXPECT_FAIL")
#define QFETCH(...) NYX_NO_QTEST_CHECK("QFETCH")
#define QFETCH_GLOBAL(...) NYX_NO_QTEST_CHECK("QFETCH_GLOBAL")
#define QTEST(...) NYX_NO_QTEST_CHECK("QTEST")
#define QTRY_VERIFY(...) NYX_NO_QTEST_CHECK("QTRY_VERIFY")
#define QTRY_VERIFY2(...) NYX_NO_QTEST_CHECK("QTRY_VERIFY2")
#define QTRY_COMPARE(...) NYX_NO_QTEST_CHECK("QTRY_COMPARE")
#define QTRY_VERIFY_WITH_TIMEOUT(...) \
  NYX_NO_QTEST_CHECK("QTRY_VERIFY_WITH_TIMEOUT")
#define QTRY_VERIFY2_WITH_TIMEOUT(...) \
  NYX_NO_QTEST_CHECK("QTRY_VERIFY2_WITH_TIMEOUT")
#define QTRY_COMPARE_WITH_TIMEOUT(...) \
  NYX_NO_QTEST_CHECK("QTRY_COMPARE_WITH_TIMEOUT")
