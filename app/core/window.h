// Everything the handlers need from the one window, beyond what the issuing
// loop needs: the confirmation box, the controls' texts and states, the hidden
// card-number list, and closing.
#pragma once

#include <optional>
#include <string>

#include "issuing_ports.h"

namespace cardtool {

class Window : public Messages, public Log, public PscInputs {
public:
    // Modal Yes/No question owned by the window, No the default. True on Yes.
    virtual bool confirm(const std::string& text) = 0;
    // Modal box owned by the window that asks for a text and masks what is
    // typed; nullopt when the operator cancels. The text is a secret.
    virtual std::optional<std::string> ask_masked(const std::string& prompt) = 0;

    virtual std::string port_text() const = 0;       // Cmb_com
    virtual std::string baud_text() const = 0;       // Cmb_baud
    virtual std::string interval_text() const = 0;   // Edit5
    virtual std::string connect_caption() const = 0; // Btn_com
    virtual void set_connect_caption(const std::string& caption) = 0;
    // Cmb_addr: selected index, -1 when none.
    virtual int address_index() const = 0;
    virtual void select_address(int index) = 0;

    // ListView1, one row per card number.
    virtual void clear_rows() = 0;
    virtual void add_row(const std::string& caption, const std::string& number, const std::string& status) = 0;
    virtual int row_count() const = 0;
    virtual std::string row_number(int row) const = 0;
    virtual std::string row_status(int row) const = 0;

    // Closes the window, which ends the program.
    virtual void close_window() = 0;
};

}  // namespace cardtool
