#pragma once
// The host's main window: what session it holds and the buttons that open the label query screen.
#include <QMainWindow>
#include <optional>

namespace korva::host {

class HostSession;
class Plugin;

class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    HostWindow(HostSession& session, Plugin& plugin, std::optional<int> language);

private:
    Plugin& plugin_;
};

}  // namespace korva::host
