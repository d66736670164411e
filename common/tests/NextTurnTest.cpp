#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>

#include "common/NextTurn.h"

// Asked any number of times, the call is made once at the next turn; a cancelled call and one
// already made at once are not made again; a call whose context went is dropped.
TEST(NextTurn, TheCallIsMadeOnceAtTheNextTurn) {
  auto context = std::make_unique<QObject>();
  int calls = 0;
  auto next = std::make_unique<common::TNextTurn>(context.get(), [&] { ++calls; });
  next->Ask();
  next->Ask();
  EXPECT_TRUE(next->Pending());
  EXPECT_EQ(calls, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(next->Pending());

  next->Ask();
  next->Cancel();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);

  next->Ask();
  next->RunNow();
  EXPECT_EQ(calls, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 2);
  next->RunNow();  // nothing asked
  EXPECT_EQ(calls, 2);

  next->Ask();
  next.reset();
  context.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 2);
}
