// vokra._native: vokra_engine's parser objects as Python objects.
//
// A parse runs without the GIL on a parser object taken from its Pool. The
// Result it returns owns that object until the Result is gone; the Python
// objects of the result (items, tracks, texts) are made from it when asked
// for, so a parse costs the library's parse and one Python object, and
// threads parse in parallel. The rules a host of the library must follow
// (one writer per object, texts valid until the next clear) hold because no
// object is shared between Results and every call into it holds the GIL.
// A Stream owns its object alone; its feeds run without the GIL, and a
// second caller while one runs is refused.
#include <nanobind/nanobind.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vokra_engine.h"

namespace nb = nanobind;

namespace {

// --- the Python types of vokra._types, looked up once ----------------------

struct PyTypes {
    nb::object format;     // vokra.Format
    nb::object status;     // vokra.Status
    nb::object attr_view;  // vokra.AttrView
    nb::object to_dict;    // vokra._types.result_to_dict
    nb::object reduce;     // vokra._snapshot: pickling as a copy,
    nb::object equal;      // value equality and hash,
    nb::object hash;
    nb::object describe;   // a Result's repr
};

PyTypes &py_types() {
    // First called while the module is imported (see NB_MODULE), so that no
    // thread waits here for another one holding the GIL. Kept until the
    // interpreter ends; never destroyed, so that no reference is dropped
    // after the interpreter is gone.
    static PyTypes *types = [] {
        nb::module_ m = nb::module_::import_("vokra._types");
        nb::module_ s = nb::module_::import_("vokra._snapshot");
        return new PyTypes{m.attr("Format"),        m.attr("Status"),      m.attr("AttrView"),
                           m.attr("result_to_dict"), s.attr("reduce"),      s.attr("values_equal"),
                           s.attr("values_hash"),    s.attr("describe_result")};
    }();
    return *types;
}

// A library text as str, None for a null text. Texts that are not valid
// UTF-8 keep their bytes as surrogate escapes.
nb::object text_n(const char *s, size_t n) {
    PyObject *str = PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(n), "surrogateescape");
    if (str == nullptr) throw nb::python_error();
    return nb::steal(str);
}

nb::object text(const char *s) { return s == nullptr ? nb::none() : text_n(s, std::strlen(s)); }

// Keys repeat from entry to entry (tvg-id, group-title, ...): one str per
// recent distinct key serves them all, which saves making and freeing most
// of them. Only ASCII keys are kept, so that comparing is a memcmp.
class KeyCache {
public:
    KeyCache() = default;
    KeyCache(const KeyCache &) = delete;
    KeyCache &operator=(const KeyCache &) = delete;
    ~KeyCache() {
        for (PyObject *slot : slots_) Py_XDECREF(slot);
    }

    nb::object get(const char *key) {
        if (key == nullptr) return nb::none();
        size_t n = std::strlen(key);
        uint32_t h = 2166136261u;  // FNV-1a
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(key[i])) * 16777619u;
        PyObject *&slot = slots_[h % kSlots];
        if (slot != nullptr && static_cast<size_t>(PyUnicode_GET_LENGTH(slot)) == n &&
            std::memcmp(PyUnicode_DATA(slot), key, n) == 0)
            return nb::borrow(slot);
        nb::object fresh = text_n(key, n);
        if (PyUnicode_IS_ASCII(fresh.ptr())) {
            Py_XDECREF(slot);
            slot = fresh.inc_ref().ptr();
        }
        return fresh;
    }

private:
    static constexpr size_t kSlots = 64;
    PyObject *slots_[kSlots] = {};
};

// A library number where -1 means "none": None then.
nb::object optional(int64_t value) { return value == -1 ? nb::none() : nb::int_(value); }

// A key handed to a library lookup. A key holding NUL matches nothing, so it
// gives none.
bool key_bytes(const nb::str &key, std::string *out) {
    Py_ssize_t size = 0;
    const char *utf8 = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
    if (utf8 == nullptr) {
        PyErr_Clear();
        return false;  // a lone surrogate: no library text can equal it
    }
    out->assign(utf8, static_cast<size_t>(size));
    return out->find('\0') == std::string::npos;
}

template <class Query>
nb::object lookup(const nb::str &key, Query query) {
    std::string k;
    if (!key_bytes(key, &k)) return nb::none();
    return text(query(k.c_str()));
}

// --- Pool: parser objects waiting for their next parse ----------------------

// One Parser's supply of library objects: the spare one, kept with its
// buffers for the next parse, and the options every new one gets. An object
// comes back when its Result is gone and is kept when no other is and the
// options have not changed since it was taken. Used with and without the GIL,
// so it locks for itself.
class Pool {
public:
    struct Lease {
        vokra_parser *parser = nullptr;
        uint64_t generation = 0;
        size_t input = 0;  // the size of the input parsed on it
    };

    // A record of a larger input is cleared before it is kept: the spare
    // would hold the whole result and its buffers until the next parse.
    static constexpr size_t kKeepLimit = size_t{1} << 20;

    Pool() = default;
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;
    ~Pool() { vokra_parser_free(spare_); }

    // The spare object or a new one with the options set; null parser when
    // memory runs out.
    Lease take() {
        std::lock_guard<std::mutex> lock(mutex_);
        Lease lease{spare_, generation_};
        spare_ = nullptr;
        if (lease.parser == nullptr) lease.parser = fresh();
        return lease;
    }

    void give(Lease lease) {
        if (lease.input > kKeepLimit) vokra_parser_clear(lease.parser);
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_ == nullptr && lease.generation == generation_) spare_ = lease.parser;
        else vokra_parser_free(lease.parser);
    }

    // Sets an option for every later parse. Returns the library's status and
    // its message.
    std::pair<int32_t, std::string> set_option(const std::string &name, const std::string &value) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_ == nullptr) spare_ = fresh();
        if (spare_ == nullptr) return {VOKRA_ERR_NOMEM, ""};
        int32_t status = vokra_parser_set_option(spare_, name.c_str(), value.c_str());
        if (status != VOKRA_OK) return {status, vokra_parser_last_error(spare_)};
        bool known = false;
        for (auto &option : options_)
            if (option.first == name) {
                option.second = value;
                known = true;
            }
        if (!known) options_.emplace_back(name, value);
        ++generation_;  // objects taken before go when they come back
        return {VOKRA_OK, ""};
    }

    std::vector<std::pair<std::string, std::string>> options() {
        std::lock_guard<std::mutex> lock(mutex_);
        return options_;
    }

    // The number of items the spare object holds, -1 without one: what a
    // Parser keeps between parses.
    int32_t spare_items() {
        std::lock_guard<std::mutex> lock(mutex_);
        return spare_ == nullptr ? -1 : vokra_parser_item_count(spare_);
    }

private:
    vokra_parser *fresh() const {
        vokra_parser *p = vokra_parser_new();
        if (p == nullptr) return nullptr;
        // Each option was accepted by the library before it was recorded.
        for (const auto &option : options_) vokra_parser_set_option(p, option.first.c_str(), option.second.c_str());
        return p;
    }

    std::mutex mutex_;
    vokra_parser *spare_ = nullptr;
    std::vector<std::pair<std::string, std::string>> options_;
    uint64_t generation_ = 0;
};

// --- Result and the views of it ---------------------------------------------

struct Result {
    std::shared_ptr<Pool> pool;
    Pool::Lease lease;
    int32_t status;
    int64_t base = 0;       // the place of item 0 among the input's items (a stream's released ones before it)
    mutable KeyCache keys;  // used with the GIL held, as every query is

    Result(std::shared_ptr<Pool> p, Pool::Lease l, int32_t s) : pool(std::move(p)), lease(l), status(s) {}
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    ~Result() {
        if (lease.parser != nullptr) pool->give(lease);
    }

    const vokra_parser *p() const { return lease.parser; }
};

// Everything below a Result keeps the Result alive through `owner`.
struct Part {
    nb::object owner;
    Result *result;
    int32_t index;

    const vokra_parser *p() const { return result->p(); }
};

// Key/value slots 0..count-1 as a tuple of (key, value) tuples. They hold
// only texts, so they can be in no reference cycle: the collector need not
// look at them (it would find that out itself, later and slower).
template <class Key, class Value>
nb::object pairs(const Result &r, int32_t count, Key key, Value value) {
    nb::object out = nb::steal(PyTuple_New(count));
    if (!out.is_valid()) throw nb::python_error();
    for (int32_t i = 0; i < count; ++i) {
        PyObject *pair = PyTuple_Pack(2, r.keys.get(key(i)).ptr(), text(value(i)).ptr());
        if (pair == nullptr) throw nb::python_error();
        PyObject_GC_UnTrack(pair);
        PyTuple_SET_ITEM(out.ptr(), i, pair);
    }
    PyObject_GC_UnTrack(out.ptr());
    return out;
}

struct Track : Part {};

struct Index {
    int32_t number;
    int64_t frames;
    int32_t ms;
};

struct CueSheet {
    nb::object owner;
    Result *result;
    const vokra_parser *p() const { return result->p(); }
};

// --- Item: a plain CPython type ---------------------------------------------
//
// Playlists have entries by the ten thousand, so an Item is made and read
// without nanobind's machinery (its instance registry and call dispatch): a
// small object of its own type whose fields are C getters.
//
// An Item either reads its fields from its Result's library object (a parse)
// or holds them (a stream, whose object drops each item once it is handed
// out, so that its memory stays bounded): `fields` is then a tuple of the
// values in ItemSlot order, made once when the item was ready.

enum ItemSlot : int {
    kLocation,
    kTitle,
    kGroup,
    kDurationMs,
    kDurationExactMs,
    kExtinfNumber,
    kReleaseDate,
    kAttributes,
    kOptions,
    kCatchup,
    kItemSlots
};

// An Item, and an iterator over the items (`index` the next one).
struct ItemObject {
    PyObject_HEAD
    PyObject *owner;  // the Result, kept alive; null for an item with fields
    const Result *result;
    int32_t index;     // the item's place in its Result's library object
    int64_t place;     // Item.index: its place among the input's items
    PyObject *fields;  // null, or the values of a stream's item
};

PyTypeObject *g_item_type = nullptr;
PyTypeObject *g_item_iter_type = nullptr;

nb::object new_item_object(PyTypeObject *type, PyObject *owner, const Result *result, int32_t index, int64_t place,
                           PyObject *fields) {
    ItemObject *it = PyObject_New(ItemObject, type);
    if (it == nullptr) throw nb::python_error();
    Py_XINCREF(owner);
    Py_XINCREF(fields);
    it->owner = owner;
    it->result = result;
    it->index = index;
    it->place = place;
    it->fields = fields;
    return nb::steal(reinterpret_cast<PyObject *>(it));
}

void item_object_dealloc(PyObject *self) {
    PyTypeObject *type = Py_TYPE(self);
    Py_XDECREF(reinterpret_cast<ItemObject *>(self)->owner);
    Py_XDECREF(reinterpret_cast<ItemObject *>(self)->fields);
    type->tp_free(self);
    Py_DECREF(type);  // instances of a heap type hold their type
}

// Neither holds a reference the collector must follow (the Result holds none
// back, and fields hold texts and numbers only), so the types are not
// collected.
nb::object make_type(const char *name, PyType_Slot *slots, PyTypeObject **out) {
    PyType_Spec definition = {name, sizeof(ItemObject), 0, Py_TPFLAGS_DEFAULT, slots};
    PyObject *type = PyType_FromSpec(&definition);
    if (type == nullptr) throw nb::python_error();
    *out = reinterpret_cast<PyTypeObject *>(type);
    return nb::steal(type);
}

const ItemObject &item_of(PyObject *self) { return *reinterpret_cast<ItemObject *>(self); }

// Runs `make` for a C slot: its object as a new reference, or null with the
// Python error set.
template <class Make>
PyObject *slot_result(Make make) noexcept {
    try {
        return make().release().ptr();
    } catch (nb::python_error &e) {
        e.restore();
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
    } catch (const std::exception &e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

using ItemText = const char *(*)(const vokra_parser *, int32_t);
using ItemInt = int32_t (*)(const vokra_parser *, int32_t);
using ItemWide = int64_t (*)(const vokra_parser *, int32_t);
using SlotText = const char *(*)(const vokra_parser *, int32_t, int32_t);
using FieldMaker = nb::object (*)(const Result &, int32_t);

template <ItemText Query>
nb::object make_text(const Result &r, int32_t i) {
    return text(Query(r.p(), i));
}

template <ItemInt Query>
nb::object make_int(const Result &r, int32_t i) {
    return nb::int_(Query(r.p(), i));
}

template <ItemWide Query>
nb::object make_optional(const Result &r, int32_t i) {
    return optional(Query(r.p(), i));
}

template <ItemInt Count, SlotText Key, SlotText Value>
nb::object make_pairs(const Result &r, int32_t i) {
    const vokra_parser *p = r.p();
    return pairs(r, Count(p, i), [&](int32_t a) { return Key(p, i, a); }, [&](int32_t a) { return Value(p, i, a); });
}

// The catch-up fields as the extended JSON's "catchup" gives them: (name,
// value) pairs, or None when none is set.
nb::object make_catchup(const Result &r, int32_t i) {
    const vokra_parser *p = r.p();
    const int32_t mode = vokra_parser_item_catchup_mode(p, i), days = vokra_parser_item_catchup_days(p, i);
    const char *source = vokra_parser_item_catchup_source(p, i);
    const int64_t correction = vokra_parser_item_catchup_correction_s(p, i), shift = vokra_parser_item_tvg_shift_s(p, i);
    if (mode == VOKRA_CATCHUP_NONE && days < 0 && source == nullptr && correction == 0 && shift == 0) return nb::none();
    return nb::make_tuple(nb::make_tuple("mode", text(vokra_catchup_mode_name(mode))), nb::make_tuple("days", days),
                          nb::make_tuple("source", text(source)), nb::make_tuple("correction_s", correction),
                          nb::make_tuple("tvg_shift_s", shift));
}

// Each field from the library, in ItemSlot order.
constexpr FieldMaker kItemMakers[kItemSlots] = {
    make_text<vokra_parser_item_location>,
    make_text<vokra_parser_item_title>,
    make_text<vokra_parser_item_group>,
    make_int<vokra_parser_item_duration_ms>,
    make_optional<vokra_parser_item_duration_exact_ms>,
    // -1 both for none and for a written -1, as the library answers.
    make_int<vokra_parser_item_extinf_number>,
    make_int<vokra_parser_item_release_date>,
    make_pairs<vokra_parser_item_attr_count, vokra_parser_item_attr_key, vokra_parser_item_attr_value>,
    make_pairs<vokra_parser_item_option_count, vokra_parser_item_option_tag, vokra_parser_item_option_value>,
    make_catchup,
};

nb::object item_field(const ItemObject &it, ItemSlot slot) {
    if (it.fields != nullptr) return nb::borrow(PyTuple_GET_ITEM(it.fields, slot));
    return kItemMakers[slot](*it.result, it.index);
}

template <ItemSlot Slot>
PyObject *item_getter(PyObject *self, void *) {
    return slot_result([&] { return item_field(item_of(self), Slot); });
}

PyObject *item_index(PyObject *self, void *) { return PyLong_FromLongLong(item_of(self).place); }

PyObject *item_attrs(PyObject *self, void *) {
    return slot_result([&] { return py_types().attr_view(item_field(item_of(self), kAttributes)); });
}

PyGetSetDef kItemFields[] = {
    {"index", item_index, nullptr, "int: the entry's place among the input's entries, from 0", nullptr},
    {"location", item_getter<kLocation>, nullptr, "str | None: path or URL (None: absent)", nullptr},
    {"title", item_getter<kTitle>, nullptr, "str | None: title, \"\" when none (None: absent)", nullptr},
    {"duration_ms", item_getter<kDurationMs>, nullptr, "int: #EXTINF seconds * 1000, -1 when none", nullptr},
    {"duration_exact_ms", item_getter<kDurationExactMs>, nullptr,
     "int | None: the #EXTINF number in ms, fraction included; None when none or negative", nullptr},
    {"extinf_number", item_getter<kExtinfNumber>, nullptr, "int: the #EXTINF number, -1 when none", nullptr},
    {"release_date", item_getter<kReleaseDate>, nullptr, "int: IMDb date playlists: the date as YYYYMMDD, else 0",
     nullptr},
    {"group", item_getter<kGroup>, nullptr, "str | None: the streaming-list group, None when none", nullptr},
    {"attributes", item_getter<kAttributes>, nullptr,
     "tuple[tuple[str, str], ...]: (key, value) pairs in input order, repeated keys kept", nullptr},
    {"attrs", item_attrs, nullptr, "AttrView: the attributes as a read-only mapping, keys ASCII case folded", nullptr},
    {"options", item_getter<kOptions>, nullptr,
     "tuple[tuple[str, str], ...]: (tag, value) pairs of #EXTVLCOPT:, #KODIPROP:, #EXTHTTP:", nullptr},
    {"catchup", item_getter<kCatchup>, nullptr,
     "tuple[tuple[str, object], ...] | None: the catch-up fields as (name, value) pairs (mode, days, source, "
     "correction_s, tvg_shift_s), None when none is set",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Pickling, equality and hashing go through vokra._snapshot, which reads
// the fields as any caller does.
PyObject *item_reduce(PyObject *self, PyObject *) {
    return slot_result([&] { return py_types().reduce(nb::handle(self)); });
}

PyObject *item_richcompare(PyObject *self, PyObject *other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    return slot_result([&] {
        nb::object same = py_types().equal(nb::handle(self), nb::handle(other));
        if (op == Py_NE && !same.is(nb::handle(Py_NotImplemented))) return nb::object(nb::bool_(!nb::cast<bool>(same)));
        return same;
    });
}

Py_hash_t item_hash(PyObject *self) {
    PyObject *h = slot_result([&] { return py_types().hash(nb::handle(self)); });
    if (h == nullptr) return -1;
    Py_hash_t value = PyLong_AsSsize_t(h);
    Py_DECREF(h);
    return value;
}

// A held key's bytes, as the library holds them (surrogate escapes back to
// their bytes).
nb::object key_of(PyObject *key) {
    PyObject *raw = PyUnicode_AsEncodedString(key, "utf-8", "surrogateescape");
    if (raw == nullptr) throw nb::python_error();
    return nb::steal(raw);
}

bool ascii_fold_equal(const std::string &a, const char *b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The library's lookup over held attributes: the first key equal with ASCII
// letters folded; none for a key no library text can equal.
nb::object held_attr(const ItemObject &it, const nb::str &key) {
    std::string k;
    if (!key_bytes(key, &k)) return nb::none();
    PyObject *attributes = PyTuple_GET_ITEM(it.fields, kAttributes);
    for (Py_ssize_t a = 0, n = PyTuple_GET_SIZE(attributes); a < n; ++a) {
        PyObject *pair = PyTuple_GET_ITEM(attributes, a);
        PyObject *held = PyTuple_GET_ITEM(pair, 0);
        if (held == Py_None) continue;
        nb::object raw = key_of(held);
        if (ascii_fold_equal(k, PyBytes_AS_STRING(raw.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(raw.ptr()))))
            return nb::borrow(PyTuple_GET_ITEM(pair, 1));
    }
    return nb::none();
}

// attr(key, default=None): the library's lookup of the first matching key.
PyObject *item_attr(PyObject *self, PyObject *args, PyObject *kwargs) {
    static const char *kNames[] = {"key", "default", nullptr};
    PyObject *key = nullptr;
    PyObject *fallback = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U|O:attr", const_cast<char **>(kNames), &key, &fallback))
        return nullptr;
    const ItemObject &it = item_of(self);
    return slot_result([&] {
        nb::str k = nb::borrow<nb::str>(key);
        auto query = [&](const char *c) { return vokra_parser_item_attr(it.result->p(), it.index, c); };
        nb::object v = it.fields != nullptr ? held_attr(it, k) : lookup(k, query);
        return v.is_none() ? nb::borrow(fallback) : v;
    });
}

PyMethodDef kItemMethods[] = {
    {"attr", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(item_attr)), METH_VARARGS | METH_KEYWORDS,
     "attr(key: str, default: object = None) -> str | object\n\n"
     "The value of the first attribute whose key matches, ASCII letters compared without regard to case; "
     "`default` when none does."},
    {"__reduce__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(item_reduce)), METH_NOARGS,
     "__reduce__() -> tuple\n\nPickles the item as a vokra.ItemSnapshot of its fields."},
    {nullptr, nullptr, 0, nullptr},
};

PyObject *item_repr(PyObject *self) {
    return slot_result([&] {
        const ItemObject &it = item_of(self);
        nb::object title = item_field(it, kTitle);
        nb::object location = item_field(it, kLocation);
        PyObject *repr = PyUnicode_FromFormat("Item(index=%lld, title=%R, location=%R)",
                                              static_cast<long long>(it.place), title.ptr(), location.ptr());
        if (repr == nullptr) throw nb::python_error();
        return nb::steal(repr);
    });
}

nb::object make_item_type() {
    static PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void *>(item_object_dealloc)},
        {Py_tp_getset, kItemFields},
        {Py_tp_methods, kItemMethods},
        {Py_tp_repr, reinterpret_cast<void *>(item_repr)},
        {Py_tp_richcompare, reinterpret_cast<void *>(item_richcompare)},
        {Py_tp_hash, reinterpret_cast<void *>(item_hash)},
        {Py_tp_doc, const_cast<char *>("An entry of a Result: an M3U entry, a streaming-list entry or a CUE track.\n\n"
                                       "Read-only; equal to another Item (or ItemSnapshot) with the same fields, "
                                       "its index left out, and hashed by them. Keeps its Result alive.")},
        {0, nullptr},
    };
    return make_type("vokra.Item", slots, &g_item_type);
}

nb::object make_item(const nb::object &owner, const Result *result, int32_t index) {
    return new_item_object(g_item_type, owner.ptr(), result, index, result->base + index, nullptr);
}

// An item of a stream's object, its fields copied out of it: it stays when
// the object drops the item.
nb::object copy_item(const Result &r, int32_t index) {
    nb::object fields = nb::steal(PyTuple_New(kItemSlots));
    if (!fields.is_valid()) throw nb::python_error();
    for (int slot = 0; slot < kItemSlots; ++slot)
        PyTuple_SET_ITEM(fields.ptr(), slot, kItemMakers[slot](r, index).release().ptr());
    PyObject_GC_UnTrack(fields.ptr());  // texts, numbers and untracked pairs: no cycle
    return new_item_object(g_item_type, nullptr, nullptr, -1, r.base + index, fields.ptr());
}

// Iteration over the items makes one Item per step, so that a loop that
// drops each Item reuses its memory instead of holding them all.
PyObject *item_iter_next(PyObject *self) {
    auto *iter = reinterpret_cast<ItemObject *>(self);
    if (iter->index >= vokra_parser_item_count(iter->result->p())) return nullptr;  // StopIteration
    return slot_result([&] { return make_item(nb::borrow(iter->owner), iter->result, iter->index++); });
}

nb::object make_item_iter_type() {
    static PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void *>(item_object_dealloc)},
        {Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
        {Py_tp_iternext, reinterpret_cast<void *>(item_iter_next)},
        {0, nullptr},
    };
    return make_type("vokra.ItemIterator", slots, &g_item_iter_type);
}

nb::object make_item_iter(const nb::object &owner, const Result *result) {
    return new_item_object(g_item_iter_type, owner.ptr(), result, 0, 0, nullptr);
}

// A read-only sequence of the items or tracks of a Result, made on access.
template <class Element>
struct Seq {
    nb::object owner;
    Result *result;

    int32_t size() const;
    nb::object make(int32_t i) const;
    nb::object iter() const;
    nb::object at(Py_ssize_t i) const {
        Py_ssize_t n = size();
        if (i < 0) i += n;
        if (i < 0 || i >= n) throw nb::index_error();
        return make(static_cast<int32_t>(i));
    }
};

struct ItemTag {};

template <>
int32_t Seq<ItemTag>::size() const {
    return vokra_parser_item_count(result->p());
}
template <>
nb::object Seq<ItemTag>::make(int32_t i) const {
    return make_item(owner, result, i);
}
template <>
nb::object Seq<ItemTag>::iter() const {
    return make_item_iter(owner, result);
}
template <>
int32_t Seq<Track>::size() const {
    return vokra_parser_cue_track_count(result->p());
}
template <>
nb::object Seq<Track>::make(int32_t i) const {
    return nb::cast(Track{{owner, result, i}});
}
template <>
nb::object Seq<Track>::iter() const {
    // Tracks are few: a list iterator over the tracks made now.
    nb::list all;
    for (int32_t i = 0, n = size(); i < n; ++i) all.append(make(i));
    return nb::iter(all);
}

// The Python names of a sequence view, for its signatures and repr.
struct SeqNames {
    const char *type;     // "Items"
    const char *element;  // "Item"
    const char *noun;     // "item"
    const char *doc;
};

template <class Element>
void bind_seq(nb::module_ &m, const SeqNames &names) {
    using S = Seq<Element>;
    std::string element = names.element;
    nb::class_<S>(m, names.type, names.doc)
        .def("__len__", &S::size, nb::sig("def __len__(self) -> int"))
        .def("__repr__",
             [names](const S &s) {
                 int32_t n = s.size();
                 return "<vokra." + std::string(names.type) + ", " + std::to_string(n) + " " + names.noun +
                        (n == 1 ? "" : "s") + ">";
             })
        .def("__reduce__", [](nb::handle self) { return py_types().reduce(self); },
             nb::sig("def __reduce__(self) -> tuple[object, ...]"), "Pickles the view as a tuple of copies.")
        .def("__getitem__",
             [](const S &s, nb::handle key) -> nb::object {
                 if (PySlice_Check(key.ptr())) {
                     auto [start, stop, step, length] =
                         nb::borrow<nb::slice>(key).compute(static_cast<size_t>(s.size()));
                     nb::list out;
                     for (size_t k = 0; k < length; ++k, start += step)
                         out.append(s.at(static_cast<Py_ssize_t>(start)));
                     return out;
                 }
                 // Integers and whatever has __index__, as for a list.
                 if (!PyIndex_Check(key.ptr())) throw nb::type_error("indices must be integers or slices");
                 Py_ssize_t i = PyNumber_AsSsize_t(key.ptr(), PyExc_IndexError);
                 if (i == -1 && PyErr_Occurred()) throw nb::python_error();
                 return s.at(i);
             },
             nb::sig(("def __getitem__(self, index: int | slice) -> " + element + " | list[" + element + "]").c_str()),
             "The element at `index` (negative from the end), or a list for a slice.")
        .def("__iter__", &S::iter, nb::sig(("def __iter__(self) -> collections.abc.Iterator[" + element + "]").c_str()));
}

// --- parsing -----------------------------------------------------------------

// A bytes-like object's bytes, held (and so kept from resizing) for the call.
class Bytes {
public:
    explicit Bytes(nb::handle data) {
        if (PyUnicode_Check(data.ptr())) throw nb::type_error("data must be bytes-like, not str; encode the text first");
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw nb::type_error(("data must be bytes-like, not " + std::string(Py_TYPE(data.ptr())->tp_name)).c_str());
        }
    }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    ~Bytes() { PyBuffer_Release(&view_); }

    const char *data() const { return static_cast<const char *>(view_.buf); }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_{};
};

// An optional text argument (an encoding name) as a C text: null for None.
class CText {
public:
    explicit CText(const nb::object &value) : set_(!value.is_none()) {
        if (set_) value_ = nb::cast<std::string>(value);
    }
    const char *get() const { return set_ ? value_.c_str() : nullptr; }

private:
    bool set_;
    std::string value_;
};

// A Result owning `lease` (given back when it cannot be made).
nb::object wrap(const std::shared_ptr<Pool> &pool, Pool::Lease lease, int32_t status) {
    std::unique_ptr<Result> result(new (std::nothrow) Result(pool, lease, status));
    if (result == nullptr) {
        pool->give(lease);
        throw std::bad_alloc();  // MemoryError
    }
    nb::object out = nb::cast(result.get(), nb::rv_policy::take_ownership);
    result.release();  // owned by `out` now
    return out;
}

// Runs `parse` on a parser object of the pool without the GIL and wraps the
// outcome; `input_size(parser, status)` tells how much it read. The Result
// exists also for a failed parse; NOMEM without an object.
template <class Parse, class InputSize>
nb::object run(const std::shared_ptr<Pool> &pool, Parse parse, InputSize input_size) {
    Pool::Lease lease;
    int32_t status;
    {
        nb::gil_scoped_release unlocked;
        lease = pool->take();
        status = lease.parser != nullptr ? parse(lease.parser) : VOKRA_ERR_NOMEM;
        lease.input = lease.parser != nullptr ? input_size(lease.parser, status) : 0;
    }
    return wrap(pool, lease, status);
}

struct Parser {
    std::shared_ptr<Pool> pool = std::make_shared<Pool>();
};

// The size of a file just parsed, for Pool::give: nothing read when it could
// not be opened; taken as large when it cannot be measured now, or is no
// regular file (a pipe or a FIFO, read to its end, has no size).
size_t file_size(const char *path, int32_t status) {
    if (status == VOKRA_ERR_IO) return 0;
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 ? static_cast<size_t>(st.st_size)
                                                                         : SIZE_MAX;
}

// --- Stream: push parsing on one object of a Parser's pool -------------------
//
// The stream fills a Result of its own, handed out when it finishes (or
// fails). Each feed runs the library without the GIL, then copies the items
// that became ready into Items that hold their fields and releases them
// from the object, so that what the object holds stays bounded. The object
// has one writer: a call while another thread's feed runs raises.
class Stream {
public:
    Stream(const Parser &parser, int32_t format, const nb::object &encoding) : pool_(parser.pool) {
        CText enc(encoding);
        Pool::Lease lease;
        int32_t status;
        {
            nb::gil_scoped_release unlocked;
            lease = pool_->take();
            status = lease.parser != nullptr ? vokra_parser_stream_begin(lease.parser, format, enc.get())
                                             : VOKRA_ERR_NOMEM;
        }
        lease.input = SIZE_MAX;  // an object whose stream did not finish is emptied before it is kept
        result_obj_ = wrap(pool_, lease, status);
        result_ = nb::inst_ptr<Result>(result_obj_);
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // The items that became ready, None when the stream is over. A failed
    // stream takes nothing and gives none; `status` tells.
    nb::object feed(nb::handle data) {
        Bytes bytes(data);
        if (!open()) return nb::none();
        nb::list out;
        if (result_->status != VOKRA_OK) return out;
        Busy busy(this);
        vokra_parser *p = result_->lease.parser;
        int32_t status;
        {
            nb::gil_scoped_release unlocked;
            status = vokra_parser_stream_feed(p, bytes.data(), bytes.size());
        }
        if (status != VOKRA_OK) {
            failed(status);
            return out;
        }
        // Copied before they are released: on a Python error they stay
        // ready for the next call.
        result_->base = vokra_parser_stream_released(p);
        for (int32_t i = 0, n = vokra_parser_item_count(p); i < n; ++i) out.append(copy_item(*result_, i));
        vokra_parser_stream_release(p);
        count();
        return out;
    }

    // The finished Result (its items the last ones), or the failed one; None
    // when the stream is over. The stream is over then.
    nb::object finish() {
        if (!open()) return nb::none();
        Busy busy(this);
        if (result_->status == VOKRA_OK) {
            vokra_parser *p = result_->lease.parser;
            int32_t status;
            {
                nb::gil_scoped_release unlocked;
                status = vokra_parser_stream_finish(p);
            }
            count();
            result_->status = status;
            result_->base = vokra_parser_stream_released(p);
            result_->lease.input = static_cast<size_t>(bytes_);
        }
        result_ = nullptr;
        return std::move(result_obj_);
    }

    // Ends a stream under way: its object goes back to the pool, emptied.
    void close() {
        Busy busy(this);
        result_ = nullptr;
        result_obj_.reset();
    }

    bool open() const { return result_ != nullptr; }
    int32_t status() const { return result_ != nullptr ? result_->status : VOKRA_OK; }
    nb::object result() const { return result_obj_.is_valid() ? result_obj_ : nb::none(); }
    int64_t bytes() const { return bytes_; }
    int64_t items() const { return items_; }

private:
    struct Busy {
        explicit Busy(Stream *s) : s_(s) {
            if (s_->busy_) throw std::runtime_error("vokra: the stream is in use by another thread");
            s_->busy_ = true;
        }
        ~Busy() { s_->busy_ = false; }
        Stream *s_;
    };

    void count() {
        bytes_ = vokra_parser_stream_bytes(result_->p());
        items_ = vokra_parser_stream_items(result_->p());
    }

    // The failure stays: later calls give the same status, and the Result
    // shows what the object held then.
    void failed(int32_t status) {
        count();
        result_->status = status;
        result_->base = vokra_parser_stream_released(result_->p());
    }

    std::shared_ptr<Pool> pool_;
    nb::object result_obj_;     // the Result, until it is handed out
    Result *result_ = nullptr;  // its C++ object, null once the stream is over
    int64_t bytes_ = 0;
    int64_t items_ = 0;
    bool busy_ = false;
};

// The library's CUE keys of one level (vokra_cue_meta_name, ...) as a tuple.
nb::tuple key_names(int32_t count, const char *(*name)(int32_t)) {
    nb::list out;
    for (int32_t k = 0; k < count; ++k) out.append(text(name(k)));
    return nb::tuple(out);
}

// The texts a CUE sheet or track answers by key, each also a property named
// by its key in lower case ("TITLE" gives title).
// A read-only property with its type in Python terms and its text, as
// help() shows them.
template <class Cls, class Getter>
void prop(Cls &cls, const char *name, Getter getter, const char *type, const char *doc) {
    std::string sig = std::string("def ") + name + "(self) -> " + type;
    std::string text = std::string(type) + ": " + doc;  // help() shows a property's text alone
    cls.def_prop_ro(name, std::move(getter), nb::for_getter(nb::sig(sig.c_str())), text.c_str());
}

// The texts a CUE sheet or track answers by key, each also a property named
// by its key in lower case ("TITLE" gives title).
template <class Cls, class Query>
void text_properties(Cls &cls, int32_t count, const char *(*name)(int32_t), Query query) {
    for (int32_t k = 0; k < count; ++k) {
        const char *key = name(k);
        std::string property(key);
        for (char &c : property)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::string doc = std::string("The ") + key + " text, None when absent.";
        prop(cls, property.c_str(), [key, query](const typename Cls::Type &self) { return text(query(self, key)); },
             "str | None", doc.c_str());
    }
}

// Pickling as a copy (vokra._snapshot), value equality and hashing, for the
// nanobind types of a result.
template <class Cls>
void value_methods(Cls &cls, const char *copy) {
    std::string doc = std::string("Pickles this as a vokra.") + copy + " of its fields.";
    cls.def("__reduce__", [](nb::handle self) { return py_types().reduce(self); },
            nb::sig("def __reduce__(self) -> tuple[object, ...]"), doc.c_str())
        .def("__eq__", [](nb::handle self, nb::handle other) { return py_types().equal(self, other); },
             nb::sig("def __eq__(self, other: object) -> bool"))
        .def("__hash__", [](nb::handle self) { return py_types().hash(self); }, nb::sig("def __hash__(self) -> int"));
}

std::string py_repr(const nb::object &value) { return nb::cast<std::string>(nb::repr(value)); }

nb::object detected_format(const Result &r) { return py_types().format(vokra_parser_detected_format(r.p())); }

constexpr const char *kPairsType = "tuple[tuple[str, str], ...]";

}  // namespace

NB_MODULE(_native, m) {
    m.doc() = "vokra_engine's parser objects; use the vokra package, not this module";

    py_types();  // imports vokra._types and vokra._snapshot, which need nothing of this module

    m.def("format_name", [](int32_t format) { return text(vokra_format_name(format)); },
          nb::sig("def format_name(format: int) -> str | None"), "The library's name of a format code.");
    m.def("version", [] { return text(vokra_version()); }, nb::sig("def version() -> str"),
          "The library's version text.");
    m.def("cue_meta_names", [] { return key_names(vokra_cue_meta_name_count(), vokra_cue_meta_name); },
          nb::sig("def cue_meta_names() -> tuple[str, ...]"), "The library's sheet-level CUE keys.");
    m.def("cue_track_field_names",
          [] { return key_names(vokra_cue_track_field_name_count(), vokra_cue_track_field_name); },
          nb::sig("def cue_track_field_names() -> tuple[str, ...]"), "The library's track-level CUE keys.");

    auto result = nb::class_<Result>(
        m, "Result",
        "The outcome of one parse: its status, format, items, warnings and, for a CUE sheet, the sheet.\n\n"
        "Reads every field from the library's record of this parse, which it owns until it is gone (with\n"
        "every item, track and view taken from it); later parses never change it. Pickled as a\n"
        "vokra.ResultSnapshot, which gives the same fields, to_dict() and json().");
    prop(result, "status", [](const Result &r) { return py_types().status(r.status); }, "vokra.Status",
         "The parse's status (OK for every Result a parse returns; a failed parse raises).");
    prop(result, "format", &detected_format, "vokra.Format",
         "The result's format: the one asked for, or the detected one.");
    prop(result, "detected_format", &detected_format, "vokra.Format", "The same as format.");
    prop(result, "last_error", [](const Result &r) { return text(vokra_parser_last_error(r.p())); }, "str",
         "The library's last error, \"\" when none.");
    // The errno behind an I/O failure, for the package's exceptions.
    prop(result, "_errno", [](const Result &r) { return vokra_parser_last_errno(r.p()); }, "int",
         "The C library's errno of an I/O failure, 0 otherwise.");
    prop(result, "imdb_date_playlist", [](const Result &r) { return vokra_parser_m3u_is_imdb_date_playlist(r.p()) != 0; },
         "bool", "True for an IMDb date playlist.");
    prop(result, "items", [](nb::handle self) { return Seq<ItemTag>{nb::borrow(self), nb::inst_ptr<Result>(self)}; },
         "Items", "The entries, a read-only sequence of Item.");
    prop(result, "warnings",
         [](const Result &r) {
             nb::list out;
             for (int32_t i = 0, n = vokra_parser_warning_count(r.p()); i < n; ++i)
                 if (const char *w = vokra_parser_warning(r.p(), i)) out.append(text(w));
             return out;
         },
         "list[str]", "The warning texts, in order.");
    prop(result, "warning_lines",
         [](const Result &r) {
             nb::list out;
             for (int32_t i = 0, n = vokra_parser_warning_count(r.p()); i < n; ++i)
                 if (vokra_parser_warning(r.p(), i) != nullptr) out.append(vokra_parser_warning_line(r.p(), i));
             return out;
         },
         "list[int]", "The 1-based input line of each warning, 0 when it has none.");
    prop(result, "warnings_dropped", [](const Result &r) { return vokra_parser_warnings_dropped(r.p()); }, "int",
         "How many warnings past the 512 kept were counted but not stored.");
    prop(result, "header_attributes",
         [](const Result &r) {
             return pairs(r, vokra_parser_m3u_header_attr_count(r.p()),
                          [&](int32_t a) { return vokra_parser_m3u_header_attr_key(r.p(), a); },
                          [&](int32_t a) { return vokra_parser_m3u_header_attr_value(r.p(), a); });
         },
         kPairsType, "The #EXTM3U line's (key, value) pairs in input order.");
    prop(result, "cue",
         [](nb::handle self) -> nb::object {
             Result *r = nb::inst_ptr<Result>(self);
             if (vokra_parser_detected_format(r->p()) != VOKRA_FORMAT_CUE) return nb::none();
             return nb::cast(CueSheet{nb::borrow(self), r});
         },
         "CueSheet | None", "The CUE sheet after a CUE parse, else None.");
    result
        .def("header_attr",
             [](const Result &r, const nb::str &key) {
                 return lookup(key, [&](const char *k) { return vokra_parser_m3u_header_attr(r.p(), k); });
             },
             nb::sig("def header_attr(self, key: str) -> str | None"),
             "The value of the first #EXTM3U attribute whose key matches, ASCII case folded; None when none does.")
        .def("json",
             [](Result &r, bool extended) {
                 return text(extended ? vokra_parser_result_json_ext(r.lease.parser)
                                      : vokra_parser_result_json(r.lease.parser));
             },
             nb::arg("extended") = false, nb::sig("def json(self, extended: bool = False) -> str"),
             "The library's JSON text of the result (vokra_result_json, or vokra_result_json_ext).")
        .def("to_dict", [](nb::handle self, bool extended) { return py_types().to_dict(self, extended); },
             nb::arg("extended") = false, nb::sig("def to_dict(self, extended: bool = False) -> dict[str, typing.Any]"),
             "The content of json(extended) as dicts and lists, built from the fields.")
        .def("__repr__", [](nb::handle self) { return py_types().describe(self); },
             nb::sig("def __repr__(self) -> str"))
        .def("__reduce__", [](nb::handle self) { return py_types().reduce(self); },
             nb::sig("def __reduce__(self) -> tuple[object, ...]"), "Pickles the result as a vokra.ResultSnapshot.");

    bind_seq<ItemTag>(m, {"Items", "Item", "item", "The items of a Result: a read-only sequence of Item made on access."});
    bind_seq<Track>(m, {"Tracks", "Track", "track", "The tracks of a CueSheet: a read-only sequence of Track."});

    m.attr("Item") = make_item_type();
    m.attr("ItemIterator") = make_item_iter_type();

    auto index = nb::class_<Index>(m, "Index", "An INDEX line of a CUE track: its number and its time.");
    index.def(nb::init<int32_t, int64_t, int32_t>(), nb::arg("number"), nb::arg("frames"), nb::arg("ms"),
              nb::sig("def __init__(self, number: int, frames: int, ms: int) -> None"))
        .def_ro("number", &Index::number, nb::for_getter(nb::sig("def number(self) -> int")), "int: The INDEX number.")
        .def_ro("frames", &Index::frames, nb::for_getter(nb::sig("def frames(self) -> int")),
                "int: The time in CD frames (75 a second).")
        .def_ro("ms", &Index::ms, nb::for_getter(nb::sig("def ms(self) -> int")), "int: The time in milliseconds.")
        .def("__repr__", [](const Index &x) {
            return "Index(number=" + std::to_string(x.number) + ", frames=" + std::to_string(x.frames) +
                   ", ms=" + std::to_string(x.ms) + ")";
        });
    // An Index is a value: pickled as itself.
    index.def("__reduce__",
              [](nb::handle self) {
                  const Index &x = nb::cast<const Index &>(self);
                  return nb::make_tuple(nb::handle(self.type()), nb::make_tuple(x.number, x.frames, x.ms));
              },
              nb::sig("def __reduce__(self) -> tuple[object, ...]"))
        .def("__eq__", [](nb::handle self, nb::handle other) { return py_types().equal(self, other); },
             nb::sig("def __eq__(self, other: object) -> bool"))
        .def("__hash__", [](nb::handle self) { return py_types().hash(self); }, nb::sig("def __hash__(self) -> int"));

    auto track = nb::class_<Track>(m, "Track",
                                   "A track of a CUE sheet. Read-only; equal to another Track (or TrackSnapshot) with "
                                   "the same fields, its index left out, and hashed by them.");
    text_properties(track, vokra_cue_track_field_name_count(), vokra_cue_track_field_name, [](const Track &t, const char *key) {
        return vokra_parser_cue_track_field(t.p(), t.index, key);
    });
    prop(track, "index", [](const Track &t) { return t.index; }, "int", "The track's place in the sheet, from 0.");
    prop(track, "number", [](const Track &t) { return vokra_parser_cue_track_number(t.p(), t.index); }, "int",
         "The TRACK number.");
    prop(track, "indices",
         [](const Track &t) {
             nb::list out;
             for (int32_t x = 0, n = vokra_parser_cue_track_index_count(t.p(), t.index); x < n; ++x)
                 out.append(nb::cast(Index{vokra_parser_cue_track_index_number(t.p(), t.index, x),
                                           vokra_parser_cue_track_index_frames(t.p(), t.index, x),
                                           vokra_parser_cue_track_index_ms(t.p(), t.index, x)}));
             return out;
         },
         "list[Index]", "The INDEX lines, in order.");
    prop(track, "pregap_frames", [](const Track &t) { return optional(vokra_parser_cue_track_pregap_frames(t.p(), t.index)); },
         "int | None", "The PREGAP in frames, None when none.");
    prop(track, "postgap_frames",
         [](const Track &t) { return optional(vokra_parser_cue_track_postgap_frames(t.p(), t.index)); }, "int | None",
         "The POSTGAP in frames, None when none.");
    prop(track, "length_frames", [](const Track &t) { return optional(vokra_parser_cue_track_length_frames(t.p(), t.index)); },
         "int | None", "The length in frames up to the next track, None when unknown (the last track).");
    prop(track, "length_ms", [](const Track &t) { return optional(vokra_parser_cue_track_length_ms(t.p(), t.index)); },
         "int | None", "The length in milliseconds, None when unknown.");
    prop(track, "rems",
         [](const Track &t) {
             return pairs(*t.result, vokra_parser_cue_track_rem_count(t.p(), t.index),
                          [&](int32_t i) { return vokra_parser_cue_track_rem_key(t.p(), t.index, i); },
                          [&](int32_t i) { return vokra_parser_cue_track_rem_value(t.p(), t.index, i); });
         },
         kPairsType, "The track's REM lines as (key, value) pairs.");
    track
        .def("field",
             [](const Track &t, const nb::str &key) {
                 return lookup(key, [&](const char *k) { return vokra_parser_cue_track_field(t.p(), t.index, k); });
             },
             nb::sig("def field(self, key: str) -> str | None"), "The track text of a CUE key (\"TITLE\", ...), None when absent.")
        .def("rem",
             [](const Track &t, const nb::str &key) {
                 return lookup(key, [&](const char *k) { return vokra_parser_cue_track_rem(t.p(), t.index, k); });
             },
             nb::sig("def rem(self, key: str) -> str | None"), "The value of the first REM line of `key`, None when none.")
        .def("__repr__", [](const Track &t) {
            return "Track(index=" + std::to_string(t.index) + ", number=" +
                   std::to_string(vokra_parser_cue_track_number(t.p(), t.index)) +
                   ", title=" + py_repr(text(vokra_parser_cue_track_field(t.p(), t.index, "TITLE"))) +
                   ", file=" + py_repr(text(vokra_parser_cue_track_field(t.p(), t.index, "FILE"))) + ")";
        });
    value_methods(track, "TrackSnapshot");

    auto sheet = nb::class_<CueSheet>(m, "CueSheet",
                                      "The CUE sheet of a Result: its texts, REM lines and tracks. Read-only; equal to "
                                      "another CueSheet (or CueSheetSnapshot) with the same fields.");
    text_properties(sheet, vokra_cue_meta_name_count(), vokra_cue_meta_name,
                    [](const CueSheet &s, const char *key) { return vokra_parser_cue_meta(s.p(), key); });
    prop(sheet, "tracks", [](const CueSheet &s) { return Seq<Track>{s.owner, s.result}; }, "Tracks",
         "The tracks, a read-only sequence of Track.");
    prop(sheet, "rems",
         [](const CueSheet &s) {
             return pairs(*s.result, vokra_parser_cue_rem_count(s.p()),
                          [&](int32_t i) { return vokra_parser_cue_rem_key(s.p(), i); },
                          [&](int32_t i) { return vokra_parser_cue_rem_value(s.p(), i); });
         },
         kPairsType, "The sheet's REM lines as (key, value) pairs.");
    sheet
        .def("meta",
             [](const CueSheet &s, const nb::str &key) {
                 return lookup(key, [&](const char *k) { return vokra_parser_cue_meta(s.p(), k); });
             },
             nb::sig("def meta(self, key: str) -> str | None"), "The sheet text of a CUE key (\"TITLE\", ...), None when absent.")
        .def("rem",
             [](const CueSheet &s, const nb::str &key) {
                 return lookup(key, [&](const char *k) { return vokra_parser_cue_rem(s.p(), k); });
             },
             nb::sig("def rem(self, key: str) -> str | None"), "The value of the first REM line of `key`, None when none.")
        .def("__repr__", [](const CueSheet &s) {
            return "CueSheet(title=" + py_repr(text(vokra_parser_cue_meta(s.p(), "TITLE"))) +
                   ", performer=" + py_repr(text(vokra_parser_cue_meta(s.p(), "PERFORMER"))) +
                   ", tracks=" + std::to_string(vokra_parser_cue_track_count(s.p())) + ")";
        });
    value_methods(sheet, "CueSheetSnapshot");

    nb::class_<Parser>(m, "Parser", "The native side of vokra.Parser: a pool of library objects and their options.")
        .def(nb::init<>())
        .def("parse",
             [](Parser &self, nb::handle data, int32_t format, const nb::object &encoding) {
                 Bytes bytes(data);
                 CText enc(encoding);
                 return run(
                     self.pool,
                     [&](vokra_parser *p) { return vokra_parser_parse_enc(p, bytes.data(), bytes.size(), format, enc.get()); },
                     [&](const vokra_parser *, int32_t) { return bytes.size(); });
             },
             nb::arg("data"), nb::arg("format"), nb::arg("encoding").none(),
             nb::sig("def parse(self, data: bytes | bytearray | memoryview, format: int, encoding: str | None) -> Result"))
        .def("parse_file",
             [](Parser &self, const nb::bytes &path, int32_t format, const nb::object &encoding) {
                 std::string p(path.c_str(), path.size());
                 CText enc(encoding);
                 // The object's entry reads a pipe or a FIFO to its end too.
                 return run(
                     self.pool,
                     [&](vokra_parser *parser) { return vokra_parser_parse_file_as(parser, p.c_str(), format, enc.get()); },
                     [&](const vokra_parser *, int32_t status) { return file_size(p.c_str(), status); });
             },
             nb::arg("path"), nb::arg("format"), nb::arg("encoding").none(),
             nb::sig("def parse_file(self, path: bytes, format: int, encoding: str | None) -> Result"))
        .def("detect",
             [](Parser &self, nb::handle data) {
                 Bytes bytes(data);
                 int32_t format = VOKRA_FORMAT_UNKNOWN;
                 {
                     nb::gil_scoped_release unlocked;
                     Pool::Lease lease = self.pool->take();
                     if (lease.parser == nullptr) return std::make_pair(VOKRA_ERR_NOMEM, format);
                     format = vokra_parser_detect(lease.parser, bytes.data(), bytes.size());
                     self.pool->give(lease);
                 }
                 return std::make_pair(VOKRA_OK, format);
             },
             nb::sig("def detect(self, data: bytes | bytearray | memoryview) -> tuple[int, int]"))
        .def("set_option",
             [](Parser &self, const std::string &name, const std::string &value) { return self.pool->set_option(name, value); },
             nb::sig("def set_option(self, name: str, value: str) -> tuple[int, str]"))
        .def_prop_ro("options", [](Parser &self) { return self.pool->options(); },
                     nb::for_getter(nb::sig("def options(self) -> list[tuple[str, str]]")))
        .def("spare_items", [](Parser &self) { return self.pool->spare_items(); },
             nb::sig("def spare_items(self) -> int"),
             "The number of items the object kept for the next parse holds, -1 without one.");

    nb::class_<Stream>(m, "Stream", "The native side of a stream: one object of a Parser's pool, fed and finished.")
        .def(nb::init<const Parser &, int32_t, const nb::object &>(), nb::arg("parser"), nb::arg("format"),
             nb::arg("encoding").none(),
             nb::sig("def __init__(self, parser: Parser, format: int, encoding: str | None) -> None"))
        .def("feed", &Stream::feed, nb::arg("data"),
             nb::sig("def feed(self, data: bytes | bytearray | memoryview) -> list[Item] | None"),
             "The items that became ready; None when the stream is over.")
        .def("finish", &Stream::finish, nb::sig("def finish(self) -> Result | None"),
             "The final (or failed) Result; None when the stream is over.")
        .def("close", &Stream::close, nb::sig("def close(self) -> None"), "Ends the stream, dropping what it held.")
        .def_prop_ro("open", &Stream::open, nb::for_getter(nb::sig("def open(self) -> bool")))
        .def_prop_ro("status", &Stream::status, nb::for_getter(nb::sig("def status(self) -> int")))
        .def_prop_ro("result", &Stream::result, nb::for_getter(nb::sig("def result(self) -> Result | None")))
        .def_prop_ro("bytes", &Stream::bytes, nb::for_getter(nb::sig("def bytes(self) -> int")))
        .def_prop_ro("items", &Stream::items, nb::for_getter(nb::sig("def items(self) -> int")));
}
