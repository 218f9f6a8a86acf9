// The progress dialog on the layer: created through COM, started only over a live test
// window, and watched by a scripted user who cancels when told to; Sleep beside it.
#include <gtest/gtest.h>
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <chrono>

#include "fixtures/layer_fixture.h"

namespace {

class ProgressDialogTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    CoUninitialize();
    LayerTest::TearDown();
  }
  static IProgressDialog* NewDialog() {
    IProgressDialog* dialog = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ProgressDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IProgressDialog,
                               reinterpret_cast<void**>(&dialog)),
              S_OK);
    return dialog;
  }
};

}  // namespace

TEST_F(ProgressDialogTest, IsWindowAcceptsOnlyLiveTestWindows) {
  HWND gone;
  {
    w32layer::TestWindow window;
    w32layer::TestWindow other;
    EXPECT_TRUE(IsWindow(window.Handle()));
    EXPECT_NE(window.Handle(), other.Handle());
    gone = window.Handle();
  }
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1234)));
}

TEST_F(ProgressDialogTest, TheScriptSeesWhatTheDialogIsToldAndCancelsOnCue) {
  w32layer::TestWindow window;
  w32layer::ScopedProgressDialogScript script(2);
  IProgressDialog* dialog = NewDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->SetTitle(u"Deleting"), S_OK);
  EXPECT_EQ(dialog->StartProgressDialog(reinterpret_cast<HWND>(0x1234), nullptr, PROGDLG_NORMAL, nullptr),
            E_INVALIDARG);  // no window
  {
    w32layer::TraceRecorder trace;  // the owner is looked at without a call of its own
    EXPECT_EQ(dialog->StartProgressDialog(window.Handle(), nullptr, PROGDLG_AUTOTIME, nullptr), S_OK);
    EXPECT_EQ(trace.Names(), std::vector<std::string>{"IProgressDialog::StartProgressDialog"});
  }
  EXPECT_EQ(dialog->SetLine(1, u"C:\\tree\\a", TRUE, nullptr), S_OK);
  EXPECT_EQ(dialog->SetLine(2, u"C:\\tree\\b", TRUE, nullptr), S_OK);
  EXPECT_EQ(dialog->SetProgress(1, 3), S_OK);
  EXPECT_EQ(dialog->SetProgress64(2, 3), S_OK);
  EXPECT_EQ(dialog->SetCancelMsg(u"Stopping", nullptr), S_OK);
  EXPECT_EQ(dialog->Timer(PDTIMER_RESET, nullptr), S_OK);
  EXPECT_EQ(dialog->SetAnimation(nullptr, 0), S_OK);
  // cancel_after 2: two answers of no, then yes for good.
  EXPECT_FALSE(dialog->HasUserCancelled());
  EXPECT_FALSE(dialog->HasUserCancelled());
  EXPECT_TRUE(dialog->HasUserCancelled());
  EXPECT_TRUE(dialog->HasUserCancelled());
  EXPECT_EQ(dialog->StopProgressDialog(), S_OK);
  const auto seen = script.Seen();
  EXPECT_EQ(seen.title, u"Deleting");
  EXPECT_EQ(seen.starts, 1);
  EXPECT_EQ(seen.stops, 1);
  EXPECT_EQ(seen.progress_calls, 2);
  EXPECT_EQ(seen.line_calls, 2);
  EXPECT_EQ(seen.last_line, u"C:\\tree\\b");
  EXPECT_EQ(dialog->Release(), 0u);
}

TEST_F(ProgressDialogTest, WithoutAScriptNoUserEverCancels) {
  IProgressDialog* dialog = NewDialog();
  ASSERT_NE(dialog, nullptr);
  {
    w32layer::ScopedProgressDialogScript never;  // watches dialogs made while it lives only
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(dialog->HasUserCancelled());
    EXPECT_EQ(never.Seen().starts, 0);
  }
  IUnknown* unknown = nullptr;
  EXPECT_EQ(dialog->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  w32layer::TraceRecorder trace;
  {
    w32layer::FaultInjection fault("IProgressDialog::HasUserCancelled", 1, 0);
    EXPECT_TRUE(dialog->HasUserCancelled());  // a fault reads as a cancel
  }
  EXPECT_FALSE(dialog->HasUserCancelled());
  EXPECT_EQ(dialog->SetTitle(u"T"), S_OK);
  dialog->Release();
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{"IProgressDialog::HasUserCancelled()",
                                                     "IProgressDialog::HasUserCancelled()",
                                                     "IProgressDialog::SetTitle(\"T\")",
                                                     "IProgressDialog::Release()"}));
  // Only in-process, never aggregated.
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ProgressDialog, nullptr, CLSCTX_LOCAL_SERVER, IID_IProgressDialog, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_ProgressDialog, reinterpret_cast<IUnknown*>(0x10), CLSCTX_INPROC_SERVER,
                             IID_IProgressDialog, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_ProgressDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolder, &object),
            E_NOINTERFACE);
}

TEST(SleepTest, WaitsAboutAsLongAsAsked) {
  w32layer::TraceRecorder trace;
  const auto start = std::chrono::steady_clock::now();
  Sleep(20);
  Sleep(0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{"Sleep(20)", "Sleep(0)"}));
}
