/*
 * Checks the Linux window backdrop service: setEffect fails with WindowBackdropError and records
 * nothing until initialize has completed, after which applied() keeps only the most recent effect,
 * colour and flag. windowBackdrop() returns one shared instance, while createWindowBackdrop()
 * builds a separate one each time.
 */
#include <gtest/gtest.h>

#include "fakes/wait_for.h"
#include "platform/window_backdrop.h"

namespace pelora::platform {
namespace {

using test::waitForTask;

TEST(WindowBackdropLinux, RecordsWhatWasAppliedOnceInitialized) {
    auto backdrop = createWindowBackdrop();
    EXPECT_THROW(waitForTask(backdrop->setEffect(BackdropEffect::Mica, Qt::transparent, false)),
                 WindowBackdropError);
    EXPECT_EQ(backdrop->applied(), std::nullopt);

    waitForTask(backdrop->initialize());
    waitForTask(backdrop->setEffect(BackdropEffect::Acrylic, QColor::fromRgba(0x0D202020), true));
    // Only this later Mica call is expected to remain in applied().
    waitForTask(backdrop->setEffect(BackdropEffect::Mica, Qt::transparent, false));
    EXPECT_EQ(backdrop->applied(),
              (WindowBackdrop::Applied{BackdropEffect::Mica, QColor(Qt::transparent), false}));
}

TEST(WindowBackdropLinux, TheProcessHasOneService) {
    EXPECT_EQ(windowBackdrop(), windowBackdrop());
    EXPECT_NE(windowBackdrop(), createWindowBackdrop());
}

}  // namespace
}  // namespace pelora::platform
