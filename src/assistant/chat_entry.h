#pragma once
// The assistant in the main window: the floating avatar in its lower right corner, and on a
// click the chat window, shown modally, whose jumps go through the window's navigator.

class FloatingAvatar;
class Navigator;
class QWidget;

FloatingAvatar* attach_chat_avatar(QWidget* window, Navigator& navigator);
