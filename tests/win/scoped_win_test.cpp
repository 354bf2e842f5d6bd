// The owners of Win32 handles: each closes what it holds when it goes, and only that.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "runtime/scoped_win.h"

namespace {

// GetHandleInformation fails on a handle that has been closed, so it tells whether the handle is
// still open without changing it.
bool KernelAlive(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}
// The key query succeeds only while the key is still open.
bool KeyAlive(HKEY k) {
  return RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
// GetObjectType returns zero once the GDI object has been deleted.
bool GdiAlive(HGDIOBJ g) { return GetObjectType(g) != 0; }

// A manual-reset, unsignalled, unnamed event; any live kernel handle would serve.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }
// Gives null if the open fails, and the assert at the start of the helper then stops the case.
HKEY OpenSoftwareKey() {
  HKEY k = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &k);
  return k;
}

// The handle must be alive before it is owned, stay alive while owned, and be gone as soon as the
// owner's scope ends.
template <typename Owner, typename H, typename Alive>
void ExpectClosedOnLeavingScope(H h, Alive alive) {
  ASSERT_TRUE(alive(h));
  {
    Owner owner(h);
    EXPECT_TRUE(owner.IsValid());
    EXPECT_TRUE(alive(h)) << "closed while still owned";
  }
  EXPECT_FALSE(alive(h));
}

TEST(ScopedWinTest, EachOwnerClosesItsHandleOnLeavingScope) {
  {
    SCOPED_TRACE("kernel handle");
    ExpectClosedOnLeavingScope<ScopedHandle>(NewEvent(), KernelAlive);
  }
  {
    SCOPED_TRACE("registry key");
    ExpectClosedOnLeavingScope<ScopedRegKey>(OpenSoftwareKey(), KeyAlive);
  }
  {
    SCOPED_TRACE("brush");
    ExpectClosedOnLeavingScope<ScopedBrush>(CreateSolidBrush(RGB(1, 2, 3)), GdiAlive);
  }
  {
    SCOPED_TRACE("font");
    LOGFONTW f = {};
    f.lfHeight = -12;
    ExpectClosedOnLeavingScope<ScopedFont>(CreateFontIndirectW(&f), GdiAlive);
  }
  {
    SCOPED_TRACE("bitmap");
    ExpectClosedOnLeavingScope<ScopedBitmap>(CreateBitmap(4, 4, 1, 32, nullptr), GdiAlive);
  }
  {
    SCOPED_TRACE("memory DC");
    ExpectClosedOnLeavingScope<ScopedMemoryDc>(CreateCompatibleDC(nullptr), GdiAlive);
  }
  {
    // Waiting for the child's end first means a handle found dead afterwards was closed by the
    // owner, not left waiting on the process.
    SCOPED_TRACE("both handles of a process");
    PROCESS_INFORMATION pi = {};
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    wchar_t line[] = L"cmd.exe /c exit 0";
    ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi));
    {
      const ScopedProcessInfo started(pi);
      EXPECT_EQ(started.processId, pi.dwProcessId);
      EXPECT_EQ(WaitForSingleObject(started.process, 10000), WAIT_OBJECT_0);
    }
    EXPECT_FALSE(KernelAlive(pi.hProcess));
    EXPECT_FALSE(KernelAlive(pi.hThread));
  }
}

TEST(ScopedWinTest, DetachHandsTheHandleOnOpen) {
  HANDLE event = NewEvent();
  {
    ScopedHandle owner(event);
    // Detach empties the owner, so its destructor closes nothing and the test closes the event
    // itself below.
    EXPECT_EQ(owner.Detach(), event);
    EXPECT_FALSE(owner.IsValid());
  }
  EXPECT_TRUE(KernelAlive(event));
  CloseHandle(event);
}

// Trace: a holds first and the move leaves a empty; c holds second; move-assigning b into c closes
// second and takes first; Attach(third) closes first; Close on an empty owner still reports true.
TEST(ScopedWinTest, MoveHandsOverAndAnOwnerGivenANewHandleClosesItsOldOne) {
  HANDLE first = NewEvent();
  HANDLE second = NewEvent();
  ScopedHandle a(first);
  ScopedHandle b(std::move(a));
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(b.Get(), first);

  ScopedHandle c(second);
  c = std::move(b);  // c's own handle goes, b's comes over
  EXPECT_FALSE(KernelAlive(second));
  EXPECT_EQ(c.Get(), first);
  EXPECT_TRUE(KernelAlive(first));

  HANDLE third = NewEvent();
  c.Attach(third);
  EXPECT_FALSE(KernelAlive(first));
  EXPECT_TRUE(c.Close());
  EXPECT_FALSE(KernelAlive(third));
  EXPECT_TRUE(c.Close()) << "nothing held is nothing to fail";
}

TEST(ScopedWinTest, ReceiveClosesTheOldHandleBeforeTheApiWritesTheNewOne) {
  // A named event lives while a handle to it is open; the new handle may reuse the old value,
  // so the name tells whether the old one was closed.
  const wchar_t kName[] = L"qvapk-scoped-win-test-receive";
  ScopedHandle owner(CreateEventW(nullptr, TRUE, FALSE, kName));
  ASSERT_TRUE(owner.IsValid());
  ScopedHandle source(NewEvent());
  HANDLE process = GetCurrentProcess();
  // Receive has to close the named event before DuplicateHandle writes the unnamed source's copy
  // into the owner.
  ASSERT_TRUE(
      DuplicateHandle(process, source, process, owner.Receive(), 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(KernelAlive(owner.Get()));
  ScopedHandle reopened(OpenEventW(SYNCHRONIZE, FALSE, kName));
  // Had the old handle stayed open, the name would still find its event here.
  EXPECT_FALSE(reopened.IsValid());
}

TEST(ScopedWinTest, SelectedObjectIsPutBackOnLeavingScope) {
  ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc.IsValid());
  const HGDIOBJ before = GetCurrentObject(dc, OBJ_BRUSH);
  ScopedBrush brush(CreateSolidBrush(RGB(9, 8, 7)));
  {
    // Selects the brush into the DC and restores the brush that was there before when the scope
    // ends.
    ScopedSelectObject selected(dc, brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), static_cast<HGDIOBJ>(brush.Get()));
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), before);
  // Put back, the brush is no longer in use and can go.
  EXPECT_TRUE(brush.Close());
}

}  // namespace
