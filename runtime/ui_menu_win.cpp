// The menu bar, its items known by caption, and the same menus as pop-ups.
#include "runtime/gbk.h"
#include "runtime/ui_internal_win.h"

MenuBar::MenuBar(Window* owner, const std::vector<MenuEntry>& tree, int firstId)
    : owner_(owner), bar_(CreateMenu()) {
  int nextId = firstId;
  if (bar_) Build(bar_, tree, &nextId);
}

MenuBar::~MenuBar() {
  // A menu that a window still holds goes with the window; only a detached one is ours.
  HWND h = owner_ ? owner_->Handle() : nullptr;
  if (bar_ && !(h && GetMenu(h) == bar_)) DestroyMenu(bar_);
}

void MenuBar::Build(HMENU m, const std::vector<MenuEntry>& tree, int* nextId) {
  for (const MenuEntry& entry : tree) {
    const unsigned position = static_cast<unsigned>(GetMenuItemCount(m));
    if (entry.separator) {
      AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring caption = WideFromGbk(entry.caption);
    if (!entry.items.empty()) {
      HMENU sub = CreatePopupMenu();
      if (!sub) continue;
      Build(sub, entry.items, nextId);
      AppendMenuW(m, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
      items_.push_back({entry.caption, m, position, sub, 0, nullptr});
    } else {
      const int id = (*nextId)++;
      AppendMenuW(m, MF_STRING, static_cast<UINT_PTR>(id), caption.c_str());
      items_.push_back({entry.caption, m, position, nullptr, id, entry.onChosen});
    }
  }
}

const MenuBar::Item* MenuBar::Find(const Text& caption) const {
  for (const Item& item : items_) {
    if (item.caption == caption) return &item;
  }
  return nullptr;
}

bool MenuBar::SetItemEnabled(const Text& caption, bool enabled) {
  const Item* item = Find(caption);
  if (!item || !bar_) return false;
  EnableMenuItem(item->parent, item->position, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
  HWND h = owner_ ? owner_->Handle() : nullptr;
  if (item->parent == bar_ && h) DrawMenuBar(h);
  return true;
}

bool MenuBar::ItemEnabled(const Text& caption) const {
  const Item* item = Find(caption);
  if (!item || !bar_) return false;
  const UINT state = GetMenuState(item->parent, item->position, MF_BYPOSITION);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

bool MenuBar::Popup(const Text& caption, int screenX, int screenY) {
  const Item* item = Find(caption);
  HWND h = owner_ ? owner_->Handle() : nullptr;
  if (!item || !item->subMenu || !h) return false;
  // Without the foreground the pop-up would not close when the user clicks elsewhere.
  SetForegroundWindow(h);
  // The pick arrives as WM_COMMAND, as from the menu bar, once the pop-up has closed.
  return TrackPopupMenu(item->subMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screenX,
                        screenY, 0, h, nullptr) != 0;
}

bool MenuBar::Chosen(int id) {
  for (const Item& item : items_) {
    if (item.id == id && item.subMenu == nullptr) {
      CallSafely(item.onChosen);
      return true;
    }
  }
  return false;
}

void MenuBar::Gone() {
  bar_ = nullptr;
  items_.clear();
}
