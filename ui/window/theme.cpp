#include "ui/window/theme.h"

namespace cloakwing {

QString light_blue_style_sheet() {
    return QStringLiteral(R"(
#cloaker_app { background-color: white; }
QDialog { background-color: #EBEBEB; }

QTabWidget::tab-bar { alignment: center; }
QTabWidget::pane {
    background-color: #DBDBDB; border: none; border-radius: 6px; top: -14px;
}
QTabBar::tab {
    background-color: #979DA2; color: white; font-size: 13px;
    padding: 4px 14px; margin: 0px; border: 2px solid #DBDBDB; min-width: 80px;
}
QTabBar::tab:first { border-top-left-radius: 7px; border-bottom-left-radius: 7px; }
QTabBar::tab:last { border-top-right-radius: 7px; border-bottom-right-radius: 7px; }
QTabBar::tab:selected { background-color: #3B8ED0; }
QTabBar::tab:hover:!selected { background-color: #7D848A; }

QLabel { background: transparent; color: #1A1A1A; }
QLineEdit {
    background-color: #F9F9FA; color: #1A1A1A; border: 2px solid #979DA2; border-radius: 6px;
    padding: 2px 6px; min-height: 20px; lineedit-password-character: 42;
    selection-background-color: #3B8ED0;
}
QLineEdit:focus { border-color: #3B8ED0; }

QPushButton {
    background-color: #3B8ED0; color: white; border: none; border-radius: 6px;
    padding: 5px 8px; min-height: 18px;
}
QPushButton:hover { background-color: #36719F; }
QPushButton:pressed { background-color: #2B5D87; }
QPushButton:focus { border: 2px solid #1F5F99; }
QPushButton:disabled { background-color: #A7C7E3; color: #EEF3F8; }

QProgressBar {
    background-color: #C6CED6; border: none; border-radius: 5px; max-height: 10px;
    color: transparent;
}
QProgressBar::chunk { background-color: #3B8ED0; border-radius: 5px; }

cloakwing--DropZone {
    background-color: #E8E8E8; color: black; border: 2px ridge #B8B8B8; padding: 1px;
}
cloakwing--DropZone:focus { border-color: #3B8ED0; }
cloakwing--DropZone[highlighted="true"] {
    background-color: #C4DDF2; border: 2px solid #3B8ED0;
}
)");
}

}  // namespace cloakwing
