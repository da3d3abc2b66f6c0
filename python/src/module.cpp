// The extension module _tarvex_terminal: the thin binding between Python calls and the
// terminal core. It checks arguments, binds each Terminal to the thread that created it, guards
// against re-entry, turns TerminalError into ValueError and releases the terminal on its own
// thread. Built against the limited API, so one build serves every CPython from 3.11 on.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "tarvex/terminal/terminal.hpp"

namespace {

using tarvex::terminal::CommandResult;
using tarvex::terminal::InvariantViolation;
using tarvex::terminal::Terminal;

constexpr const char* VERSION = "0.2.0";
// The binding type's full name in the thread messages.
constexpr std::string_view BINDING_NAME = "_tarvex_terminal::PyTerminal";

// Raised for faults that are not the caller's input (a call from a thread that does not own the
// terminal, a broken internal invariant). It derives from BaseException so that a handler for
// Exception does not swallow it. Made once per process.
PyObject* fault_type = nullptr;
// The Terminal class object, made once per process and reused by later module executions.
PyObject* terminal_type = nullptr;

struct PyTerminal {
    PyObject_HEAD
    // Owned; left alone (not released) when the object dies on a thread other than its owner.
    Terminal* terminal;
    // 0 while idle, -1 while a command holds the terminal. Changed atomically.
    Py_ssize_t borrow;
    unsigned long owner;  // the thread that ran the constructor
};

PyTerminal* as_terminal(PyObject* self) { return reinterpret_cast<PyTerminal*>(self); }

// A str from UTF-8 bytes; bytes that are not UTF-8 are replaced rather than failing the call.
PyObject* text_object(std::string_view text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

void raise_with_text(PyObject* type, std::string_view text) {
    PyObject* message = text_object(text);
    if (!message) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

void raise_fault(std::string_view text) { raise_with_text(fault_type ? fault_type : PyExc_BaseException, text); }

// Raises the Python form of an exception that escaped the terminal core.
void raise_escaped(std::exception_ptr escaped) {
    try {
        std::rethrow_exception(escaped);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const InvariantViolation& violation) {
        raise_fault(std::string("internal invariant violated: ") + violation.what());
    } catch (const std::exception& other) {
        raise_fault(std::string("internal failure: ") + other.what());
    } catch (...) {
        raise_fault("internal failure");
    }
}

// The UTF-8 text of a str argument; TypeError naming the parameter for anything else.
bool utf8_argument(PyObject* value, const char* function, const char* parameter, std::string_view& out) {
    if (!PyUnicode_Check(value)) {
        PyObject* type_name = PyType_GetName(Py_TYPE(value));
        if (!type_name) return false;
        PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be str, not %U", function, parameter, type_name);
        Py_DECREF(type_name);
        return false;
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(value, &size);
    if (!data) return false;
    out = std::string_view(data, static_cast<size_t>(size));
    return true;
}

std::string thread_message(std::string_view what) {
    std::string text(BINDING_NAME);
    text += what;
    return text;
}

// --- the Terminal class -----------------------------------------------------------------------

PyObject* terminal_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    static const char* keywords[] = {"config_json", nullptr};
    PyObject* config = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "O:Terminal", const_cast<char**>(keywords), &config)) return nullptr;
    std::string_view text;
    if (!utf8_argument(config, "Terminal", "config_json", text)) return nullptr;

    Terminal* built = nullptr;
    try {
        auto created = Terminal::create(text);
        if (!created) {
            raise_with_text(PyExc_ValueError, created.error().display());
            return nullptr;  // everything built so far was released by create
        }
        built = new Terminal(std::move(*created));
    } catch (...) {
        raise_escaped(std::current_exception());
        return nullptr;
    }

    PyObject* self = PyType_GenericAlloc(type, 0);
    if (!self) {
        delete built;
        return nullptr;
    }
    PyTerminal* object = as_terminal(self);
    object->terminal = built;
    object->borrow = 0;
    object->owner = PyThread_get_thread_ident();
    return self;
}

// Frees the borrow on every path out of a command, exceptions included.
struct BorrowGuard {
    Py_ssize_t& flag;
    ~BorrowGuard() { std::atomic_ref<Py_ssize_t>(flag).store(0); }
};

PyObject* terminal_command(PyObject* self, PyObject* args, PyObject* kwds) {
    static const char* keywords[] = {"cmd_json", nullptr};
    PyObject* command = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "O:command", const_cast<char**>(keywords), &command)) return nullptr;

    PyTerminal* object = as_terminal(self);
    if (PyThread_get_thread_ident() != object->owner) {
        raise_fault(thread_message(" is unsendable, but sent to another thread"));
        return nullptr;
    }
    Py_ssize_t idle = 0;
    if (!std::atomic_ref<Py_ssize_t>(object->borrow).compare_exchange_strong(idle, -1)) {
        PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
        return nullptr;
    }
    BorrowGuard guard{object->borrow};

    std::string_view text;
    if (!utf8_argument(command, "command", "cmd_json", text)) return nullptr;
    try {
        const CommandResult result = object->terminal->command(text);
        if (!result) {
            raise_with_text(PyExc_ValueError, result.error().display());
            return nullptr;
        }
        return text_object(*result);
    } catch (...) {
        raise_escaped(std::current_exception());
        return nullptr;
    }
}

PyObject* terminal_version(PyObject*, PyObject*) { return PyUnicode_FromString(VERSION); }

void terminal_dealloc(PyObject* self) {
    PyTerminal* object = as_terminal(self);
    if (PyThread_get_thread_ident() != object->owner) {
        // The terminal's sources and their threads belong to the owner thread: leave them, and
        // report through the unraisable hook without disturbing an exception in flight.
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        raise_with_text(PyExc_RuntimeError, thread_message(" is unsendable, but is being dropped on another thread"));
        PyErr_WriteUnraisable(nullptr);
        PyErr_Restore(type, value, traceback);
    } else {
        delete object->terminal;
    }
    object->terminal = nullptr;
    PyTypeObject* type = Py_TYPE(self);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    Py_DECREF(type);  // instances of a heap type hold a reference to it
}

PyMethodDef terminal_methods[] = {
    {"command", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(terminal_command)),
     METH_VARARGS | METH_KEYWORDS,
     "command($self, cmd_json)\n--\n\nApply a command JSON and return the resulting frame JSON."},
    {"version", terminal_version, METH_NOARGS | METH_STATIC, "version()\n--\n\nThe library version."},
    {nullptr, nullptr, 0, nullptr},
};

constexpr const char* TERMINAL_DOC =
    "Terminal(config_json)\n--\n\n"
    "A trading terminal instance driven by JSON commands.\n\n"
    "The terminal owns feed sources and a live exchange client that must not move between\n"
    "threads, so a handle is bound to the thread that created it.";

PyType_Slot terminal_slots[] = {
    {Py_tp_doc, const_cast<char*>(TERMINAL_DOC)},
    {Py_tp_new, reinterpret_cast<void*>(terminal_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(terminal_dealloc)},
    {Py_tp_methods, terminal_methods},
    {0, nullptr},
};

PyType_Spec terminal_spec = {
    "tarvex_terminal._tarvex_terminal.Terminal",
    static_cast<int>(sizeof(PyTerminal)),
    0,
    Py_TPFLAGS_DEFAULT,
    terminal_slots,
};

// --- the module -------------------------------------------------------------------------------

// Appends the name to the module's __all__ (made on first use), then sets the attribute.
// Steals nothing: `value` stays owned by the caller.
int add_exported(PyObject* module, const char* name, PyObject* value) {
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        all = PyList_New(0);
        if (!all) return -1;
        if (PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_DECREF(all);
            return -1;
        }
    }
    PyObject* text = PyUnicode_FromString(name);
    const int appended = text ? PyList_Append(all, text) : -1;
    Py_XDECREF(text);
    Py_DECREF(all);
    if (appended < 0) return -1;
    return PyModule_AddObjectRef(module, name, value);
}

int module_exec(PyObject* module) {
    PyObject* version = PyUnicode_FromString(VERSION);
    if (!version) return -1;
    const int added = add_exported(module, "__version__", version);
    Py_DECREF(version);
    if (added < 0) return -1;

    if (!fault_type) {
        fault_type = PyErr_NewExceptionWithDoc(
            "tarvex_terminal._tarvex_terminal.TerminalFault",
            "A fault that is not the caller's input: a terminal used from a thread that does not own it,\n"
            "or a broken internal invariant.",
            PyExc_BaseException, nullptr);
        if (!fault_type) return -1;
    }
    if (!terminal_type) {
        terminal_type = PyType_FromSpec(&terminal_spec);
        if (!terminal_type) return -1;
    }
    return add_exported(module, "Terminal", terminal_type);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_tarvex_terminal",
    "The native module (`tarvex_terminal._tarvex_terminal`).",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__tarvex_terminal() { return PyModuleDef_Init(&module_def); }
