/*
 * Tests buildGtkMenu and gtkMnemonicLabel. The fixture builds a five-item menu from TrayMenuItems:
 * a plain line, a disabled line, a separator, a checked item and a two-key submenu, and records
 * each command its callback receives. The tests check the widget kind, sensitivity and check state
 * of each item, that activating items passes their commands, and that a callback may release the
 * very menu that called it. A parameterized suite checks how Windows '&' mnemonics become GTK
 * underscores in UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gtk/gtk_menu.h"

namespace pivora::test {
namespace {

// The returned list is new and only its links are freed; the widgets stay owned by the menu, so
// the pointers are valid only while the menu lives.
std::vector<GtkWidget*> children(GtkWidget* menu) {
    std::vector<GtkWidget*> widgets;
    GList* list = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* node = list; node != nullptr; node = node->next) widgets.push_back(GTK_WIDGET(node->data));
    g_list_free(list);
    return widgets;
}

// Defaults give a plain line that is enabled and unchecked; kind is left as TrayMenuItem's own
// default.
TrayMenuItem item(int id, const char16_t* text, bool enabled = true, bool checked = false) {
    TrayMenuItem made;
    made.id = id;
    made.text = text;
    made.enabled = enabled;
    made.checked = checked;
    return made;
}

class GtkMenuFromItems : public testing::Test {
protected:
    void SetUp() override {
        TrayMenuItem separator;
        separator.kind = TrayMenuItem::Separator;
        TrayMenuItem submenu;
        submenu.kind = TrayMenuItem::Submenu;
        submenu.text = u"&Double tap";
        submenu.items = {item(tray::KeyNumLock, u"&NumLock", true, true), item(tray::KeyCapsLock, u"&CapsLock")};
        // The disabled "pending" line checks that enabled=false becomes an insensitive widget, and
        // the NumLock key inside the submenu checks that check state reaches nested items.
        const std::vector<TrayMenuItem> items{item(tray::ReleasePort + 2, u"Port &2 \u00B7 Stick"),
                                              item(tray::ClaimPort + 1, u"Port &1 \u00B7 pending", false),
                                              separator,
                                              item(tray::Notifications, u"&Notifications", true, true),
                                              submenu};
        // The callback captures this and appends to chosen, so every activation in a test shows up
        // there in the order it happened.
        menu.reset(buildGtkMenu(items, [this](int command) { chosen.push_back(command); }));
        shown = children(menu.get());
        // Separators and submenus count as children too, so five means no item was dropped or
        // merged.
        ASSERT_EQ(shown.size(), 5u);
    }

    GtkMenuHandle menu;
    std::vector<GtkWidget*> shown;
    std::vector<int> chosen;
};

TEST_F(GtkMenuFromItems, ShowsEachKindOfItemAsWindowsDoes) {
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(shown[0])), "Port _2 \u00B7 Stick");
    EXPECT_TRUE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(shown[0])));
    EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(shown[0]));
    EXPECT_TRUE(gtk_widget_get_sensitive(shown[0]));
    EXPECT_FALSE(gtk_widget_get_sensitive(shown[1]));
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(shown[2]));
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(shown[3]));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(shown[3])));
    for (GtkWidget* widget : shown) EXPECT_TRUE(gtk_widget_get_visible(widget));

    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(shown[4]));
    ASSERT_NE(submenu, nullptr);
    const std::vector<GtkWidget*> keys = children(submenu);
    ASSERT_EQ(keys.size(), 2u);
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(keys[0]));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(keys[0])));
    EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(keys[1]));
    // The Notifications and NumLock items are set active while the menu is built, yet no command
    // arrives, so the initial check state must not fire the callback.
    EXPECT_TRUE(chosen.empty());  // building checks items without choosing them
}

TEST_F(GtkMenuFromItems, ActivatingAnItemPassesItsCommand) {
    gtk_menu_item_activate(GTK_MENU_ITEM(shown[0]));
    gtk_menu_item_activate(GTK_MENU_ITEM(shown[3]));
    // The submenu's second child is CapsLock, which shows that items nested in a submenu pass
    // their commands the same way.
    gtk_menu_item_activate(GTK_MENU_ITEM(children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(shown[4])))[1]));
    EXPECT_EQ(chosen, (std::vector<int>{tray::ReleasePort + 2, tray::Notifications, tray::KeyCapsLock}));
}

TEST_F(GtkMenuFromItems, AnItemMayRebuildTheMenuThatChoseIt) {
    // The program answers a choice by setting a new menu, which lets the old one go.
    GtkMenuHandle rebuilt(buildGtkMenu({item(tray::Open, u"&Open")}, [this](int command) {
        // This releases the menu whose item is still being activated; the push_back after it shows
        // that the captured this and chosen are still usable.
        menu.reset();
        chosen.push_back(command);  // what it captured outlives the menu
    }));
    // The move assignment releases the fixture's original menu, so only the rebuilt one stays
    // alive.
    menu = std::move(rebuilt);
    gtk_menu_item_activate(GTK_MENU_ITEM(children(menu.get())[0]));
    EXPECT_EQ(chosen, std::vector<int>{tray::Open});
    EXPECT_EQ(menu, nullptr);
}

struct LabelCase {
    const char16_t* text;
    const char* label;
};

class GtkMnemonicLabel : public testing::TestWithParam<LabelCase> {};

// For example, "&&" becomes a literal "&", "_" is doubled so it is not read as a mnemonic, a
// trailing lone "&" is dropped, and a lone high surrogate yields an empty label.
TEST_P(GtkMnemonicLabel, TurnsWindowsMarksIntoGtksInUtf8) {
    EXPECT_EQ(gtkMnemonicLabel(GetParam().text), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Texts, GtkMnemonicLabel,
                         testing::Values(LabelCase{u"E&xit", "E_xit"}, LabelCase{u"Port &2 \u00B7 here", "Port _2 \u00B7 here"},
                                         LabelCase{u"Smith && Sons", "Smith & Sons"},
                                         LabelCase{u"usb_stick", "usb__stick"},
                                         LabelCase{u"K\u00F6nig \u6C34", "K\u00F6nig \u6C34"},
                                         LabelCase{u"trailing &", "trailing "},
                                         LabelCase{u"bad \xD800 half", ""}));

}  // namespace
}  // namespace pivora::test
