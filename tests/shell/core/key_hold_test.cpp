/*
 * Walks KeyHold through its life: begin() starts a hold with the keys already down, on_key()
 * judges each event, and release() settles whether the kept keys are delivered or discarded.
 * Delivery goes in batches: take_batch() hands one out, on_replayed() is called for each of its
 * keys as it comes past, and keys typed meanwhile form the next batch, until an empty one leaves
 * the hold Idle. expire() is the way out at the deadline and needs no replay.
 */
#include "lorvane/shell/key_hold.hpp"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

using std::chrono::milliseconds;
using Verdict = KeyHold::Verdict;
using State = KeyHold::State;

constexpr std::uint32_t ctrl = 0x11;
constexpr std::uint32_t backquote = 0xC0;  // Ctrl+`, down when the hot key's press comes
// Passed to begin() as already down. Their presses came before the hold, so their releases are let
// through rather than kept.
constexpr std::array<std::uint32_t, 2> hot_key_down{ctrl, backquote};

// The scan code is offset from the key, 165 for 'A' (65), so the two fields cannot be mistaken for
// each other.
KeyEvent down(std::uint32_t key) { return {.key = key, .scan_code = key + 100, .flags = 0, .press = true}; }
KeyEvent up(std::uint32_t key) { return {.key = key, .scan_code = key + 100, .flags = 0, .press = false}; }

KeyHold holding(milliseconds now = milliseconds(0)) {
    KeyHold hold;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so work only
    // in void functions.
    EXPECT_TRUE(hold.begin(now, hot_key_down));
    return hold;
}

// Sends every batch and reports its keys as they come past, as the platform does, until the
// hold is over; returns all that was sent, in order.
std::vector<KeyEvent> replay_all(KeyHold& hold) {
    std::vector<KeyEvent> sent;
    // The empty batch that stops the loop also ends the hold, so a caller has to ask once more
    // after the last key came past.
    for (auto batch = hold.take_batch(); !batch.empty(); batch = hold.take_batch()) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // True only for the last key of a batch: three keys give false, false, true.
            EXPECT_EQ(hold.on_replayed(), i + 1 == batch.size());
        }
        sent.insert(sent.end(), batch.begin(), batch.end());
    }
    return sent;
}

TEST(KeyHold_Verdicts, KeepsWhatStartsInTheHoldAndLetsTheHotKeysOwnReleasesThrough) {
    struct Case {
        const char* what;
        std::vector<KeyEvent> events;
        std::vector<Verdict> verdicts;
    };
    const std::vector<Case> cases = {
        {"letters typed at once",
         {down('A'), up('A'), down('B'), up('B')},
         {Verdict::Keep, Verdict::Keep, Verdict::Keep, Verdict::Keep}},
        {"the hot key released: both releases go where the presses went",
         {up(backquote), up(ctrl), down('A')},
         {Verdict::Pass, Verdict::Pass, Verdict::Keep}},
        {"Ctrl still held: its repeats go nowhere, its release goes on",
         {down(ctrl), down('A'), down(ctrl), up('A'), up(ctrl)},
         {Verdict::Drop, Verdict::Keep, Verdict::Drop, Verdict::Keep, Verdict::Pass}},
        {"a key released and pressed again starts anew in the hold",
         {up(ctrl), down(ctrl), up(ctrl)},
         {Verdict::Pass, Verdict::Keep, Verdict::Keep}},
        {"the hot key pressed again during the hold is kept with the rest",
         {up(backquote), down(backquote), up(backquote)},
         {Verdict::Pass, Verdict::Keep, Verdict::Keep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh hold for each row, since a verdict depends on the keys seen before. In the row
        // with Ctrl pressed anew, its first release passes and ends its time as a held key; the
        // next press then belongs to the hold, and so does the release after it.
        KeyHold hold = holding();
        std::vector<Verdict> verdicts;
        for (const KeyEvent& event : c.events) verdicts.push_back(hold.on_key(event));
        EXPECT_EQ(verdicts, c.verdicts);
    }
}

TEST(KeyHold_Delivery, KeptKeysGoInOrderOnceAndBeforeKeysTypedWhileTheyAreOnTheirWay) {
    KeyHold hold = holding();
    for (const KeyEvent& event : {down('A'), up('A'), down('B')}) hold.on_key(event);
    EXPECT_EQ(hold.on_key(up(ctrl)), Verdict::Pass);  // no part of what the bar gets

    hold.release(KeyHold::Disposition::Deliver);
    const std::vector<KeyEvent> first = hold.take_batch();
    EXPECT_EQ(first, (std::vector<KeyEvent>{down('A'), up('A'), down('B')}));
    EXPECT_TRUE(hold.take_batch().empty()) << "a batch on its way is sent once";
    // The first key came past; then the user typed on, ahead of the rest of the batch.
    EXPECT_FALSE(hold.on_replayed());
    // Kept although release() was already called: the press of B is still on its way, and letting
    // this release pass would put it ahead of that press.
    EXPECT_EQ(hold.on_key(up('B')), Verdict::Keep);
    EXPECT_EQ(hold.on_key(down('C')), Verdict::Keep);
    EXPECT_EQ(hold.on_key(up(backquote)), Verdict::Pass);
    EXPECT_FALSE(hold.on_replayed());
    EXPECT_TRUE(hold.on_replayed());
    // The batch is done, but the release of B and the press of C are waiting, so the hold cannot
    // end yet.
    EXPECT_EQ(hold.state(), State::Replaying);
    EXPECT_EQ(replay_all(hold), (std::vector<KeyEvent>{up('B'), down('C')}));

    EXPECT_EQ(hold.state(), State::Idle);
    EXPECT_EQ(hold.on_key(up('C')), Verdict::Pass);
    EXPECT_FALSE(hold.on_replayed());
    EXPECT_TRUE(hold.take_batch().empty());
}

TEST(KeyHold_Delivery, DiscardedKeysGoNowhereAndTheHoldEnds) {
    KeyHold hold = holding();
    hold.on_key(down('A'));
    hold.release(KeyHold::Disposition::Discard);
    EXPECT_TRUE(hold.take_batch().empty());
    EXPECT_EQ(hold.state(), State::Idle);
    // After the hold a release passes even though its press was discarded.
    EXPECT_EQ(hold.on_key(up('A')), Verdict::Pass);
}

TEST(KeyHold_Delivery, NothingKeptStillEndsTheHold) {
    KeyHold hold = holding();
    hold.release(KeyHold::Disposition::Deliver);
    // The first take_batch() is empty here, and that call alone must be enough to finish; a hold
    // left open would go on keeping keys.
    EXPECT_TRUE(replay_all(hold).empty());
    EXPECT_EQ(hold.state(), State::Idle);
}

TEST(KeyHold_Limit, GivingUpEndsTheHoldWithTheKeysForTheWindowOrForNobody) {
    for (const auto disposition : {KeyHold::Disposition::Deliver, KeyHold::Disposition::Discard}) {
        KeyHold hold = holding(milliseconds(5000));
        // The limit is 1000 ms after begin(): 5000 gives 6000.
        EXPECT_EQ(hold.deadline(), milliseconds(6000));
        hold.on_key(down('A'));
        hold.on_key(up('A'));
        // The kept keys are returned directly and the hold is Idle at once, so there is no batch
        // to take and no replay to report.
        const std::vector<KeyEvent> rest = hold.expire(disposition);
        const std::vector<KeyEvent> for_window{down('A'), up('A')};
        EXPECT_EQ(rest, disposition == KeyHold::Disposition::Deliver ? for_window : std::vector<KeyEvent>{});
        EXPECT_EQ(hold.state(), State::Idle);
        EXPECT_EQ(hold.on_key(down('B')), Verdict::Pass);
    }
}

TEST(KeyHold_Limit, AtTheLimitABatchStillOnItsWayIsNoLongerAwaited) {
    KeyHold hold = holding();
    hold.on_key(down('A'));
    hold.release(KeyHold::Disposition::Deliver);
    ASSERT_EQ(hold.take_batch().size(), 1u);
    hold.on_key(down('B'));  // typed while A is on its way, which never comes past
    // Only B is returned. A was handed out with the batch, and returning it again could type it
    // twice.
    EXPECT_EQ(hold.expire(KeyHold::Disposition::Deliver), (std::vector<KeyEvent>{down('B')}));
    EXPECT_EQ(hold.state(), State::Idle);
    EXPECT_FALSE(hold.on_replayed());
}

TEST(KeyHold_Begin, ASecondBeginDuringAHoldChangesNothing) {
    KeyHold hold = holding(milliseconds(100));
    hold.on_key(down('A'));
    const std::array<std::uint32_t, 1> other{'A'};
    EXPECT_FALSE(hold.begin(milliseconds(600), other));
    // Still 100 + 1000; taking the second begin's time would have given 1600. The release of Ctrl
    // then passes because the first set of held keys also stays in force.
    EXPECT_EQ(hold.deadline(), milliseconds(1100));
    EXPECT_EQ(hold.on_key(up(ctrl)), Verdict::Pass);
    hold.release(KeyHold::Disposition::Deliver);
    EXPECT_EQ(hold.take_batch(), (std::vector<KeyEvent>{down('A')}));
    // A fresh hold after the last one forgets what the old one had kept and knew to be down.
    EXPECT_TRUE(hold.on_replayed());
    // This empty batch ends the old hold; until then begin() would return false again.
    EXPECT_TRUE(hold.take_batch().empty());
    EXPECT_TRUE(hold.begin(milliseconds(2000), std::array<std::uint32_t, 0>{}));
    // No key was reported as down this time, so the release counts as part of the hold although
    // its press was not seen.
    EXPECT_EQ(hold.on_key(up(ctrl)), Verdict::Keep);
}

}  // namespace
}  // namespace lorvane::shell
