// The tool's one window: the controls of the form, wired to the handlers of
// the core, and the window side of what the handlers need.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "handlers.h"
#include "thread_pause.h"
#include "vcl_timer.h"
#include "window.h"

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget, public cardtool::Window {
    Q_OBJECT

public:
    // transportCode: the preset of both PSC boxes. programFolder: where the
    // card-number files are read and written.
    TForm1(const QString& transportCode, const QString& programFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    cardtool::Handlers& handlers() { return handlers_; }
    QTimer& timer1() { return timer1_; }

    // cardtool::Window
    void plain_message(const std::string& text) override;
    void information_box(const std::string& text) override;
    bool confirm(const std::string& text) override;
    std::optional<std::string> ask_masked(const std::string& prompt) override;
    void append_log(const std::string& line) override;
    std::string old_psc_text() const override;
    std::string new_psc_text() const override;
    bool skip_card_test() const override;
    std::string port_text() const override;
    std::string baud_text() const override;
    std::string interval_text() const override;
    std::string connect_caption() const override;
    void set_connect_caption(const std::string& caption) override;
    int address_index() const override;
    void select_address(int index) override;
    void clear_rows() override;
    void add_row(const std::string& caption, const std::string& number, const std::string& status) override;
    int row_count() const override;
    std::string row_number(int row) const override;
    std::string row_status(int row) const override;
    void close_window() override;

protected:
    // FormKeyDown: only keys sent to the window itself, not to a control
    // that has the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyFonts();
    void wire();
    // Runs a handler; a PlatformError ends it in the default error box.
    template <typename Handler>
    void run(Handler&& handler);

    std::unique_ptr<Ui::TForm1> ui_;
    QTimer timer1_;
    VclTimer timer_;
    ThreadPause pause_;
    cardtool::Handlers handlers_;
};
