/* The extension nibdec._nibdec over the C API, which the package nibdec
 * (nibdec/__init__.py) offers as its own:
 *
 *   nibdec.decode(data, return_used=False, *, strict=False) -> bytes, or (bytes, used)
 *   nibdec.info(data) -> StreamInfo(decoded_size, stream_size, trailing_size, end)
 *   nibdec.encode(data) -> bytes
 *
 * data is any bytes-like object, given by position or as data=. A refused
 * stream, or an input too large to encode, raises nibdec.Error (a
 * ValueError) whose message is the status's text; memory running out raises
 * MemoryError. Every call lets other Python threads run while it works.
 *
 * The module keeps its exception and its StreamInfo type in its own state,
 * made by its exec slot (multi-phase initialisation), so that each
 * interpreter, and each module object made from the extension, has its
 * own. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <nibdec.h>

typedef struct {
    PyObject *error;
    PyTypeObject *stream_info_type;
} module_state;

static module_state *state_of(PyObject *module)
{
    return (module_state *)PyModule_GetState(module);
}

/* How a stream ends, as nibdec.info names it. */
static const char *end_name(nib_stream_end end)
{
    switch (end) {
    case NIB_END_MARKER:
        return "end_marker";
    case NIB_END_AT_TOKEN:
        return "end_of_data";
    case NIB_END_INSIDE_TOKEN:
        return "inside_token";
    case NIB_END_READ_LIMIT:
        return "read_limit";
    }
    return "unknown";
}

/* What nibdec --strict refuses, in the words of its warnings, set as
 * nibdec.Error; returns NULL. */
static PyObject *raise_strict(const module_state *state, const nib_stream_facts *facts)
{
    if (facts->end == NIB_END_INSIDE_TOKEN) {
        PyErr_SetString(state->error, "Stream cut short: data ends inside a token");
    } else if (facts->end != NIB_END_MARKER) {
        PyErr_SetString(state->error, "Stream cut short: data ends without an end marker");
    } else {
        PyErr_Format(state->error, "Data after the stream: %zu bytes follow its end marker", facts->trailing_size);
    }
    return NULL;
}

static int is_strictly_whole(const nib_stream_facts *facts)
{
    return facts->end == NIB_END_MARKER && facts->trailing_size == 0;
}

/* The exception for a status other than NIB_OK, set; returns NULL. */
static PyObject *raise_status(const module_state *state, nib_status status)
{
    PyErr_SetString(status == NIB_OUT_OF_MEMORY ? PyExc_MemoryError : state->error, nib_status_string(status));
    return NULL;
}

static PyObject *decode(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"data", "return_used", "strict", NULL};
    Py_buffer data;
    int return_used = 0;
    int strict = 0;
    nib_stream_facts facts = {0, 0, 0, NIB_END_MARKER};
    PyObject *decoded;
    size_t size = 0;
    size_t used = 0;
    void *workspace;
    unsigned char *out;
    nib_status status;

    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|p$p:decode", keywords, &data, &return_used, &strict)) {
        return NULL;
    }
    workspace = PyMem_RawMalloc(nib_workspace_size() + NIB_DECODED_MAX);
    if (workspace == NULL) {
        PyBuffer_Release(&data);
        return PyErr_NoMemory();
    }
    out = (unsigned char *)workspace + nib_workspace_size();
    Py_BEGIN_ALLOW_THREADS
    status = nib_decode(workspace, data.buf, (size_t)data.len, out, NIB_DECODED_MAX, &size, &used);
    if (status == NIB_OK && strict) {
        status = nib_stream_info(data.buf, (size_t)data.len, &facts);
    }
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    if (status == NIB_OK && strict && !is_strictly_whole(&facts)) {
        PyMem_RawFree(workspace);
        return raise_strict(state_of(module), &facts);
    }
    decoded = status == NIB_OK ? PyBytes_FromStringAndSize((const char *)out, (Py_ssize_t)size) : NULL;
    PyMem_RawFree(workspace);
    if (status != NIB_OK) {
        return raise_status(state_of(module), status);
    }
    if (decoded == NULL || !return_used) {
        return decoded;
    }
    return Py_BuildValue("(Nn)", decoded, (Py_ssize_t)used);
}

static PyObject *info(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"data", NULL};
    const module_state *state = state_of(module);
    Py_buffer data;
    nib_stream_facts facts = {0, 0, 0, NIB_END_MARKER};
    nib_status status;
    PyObject *result;

    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*:info", keywords, &data)) {
        return NULL;
    }
    Py_BEGIN_ALLOW_THREADS
    status = nib_stream_info(data.buf, (size_t)data.len, &facts);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    if (status != NIB_OK) {
        return raise_status(state, status);
    }
    result = PyStructSequence_New(state->stream_info_type);
    if (result == NULL) {
        return NULL;
    }
    PyStructSequence_SET_ITEM(result, 0, PyLong_FromSize_t(facts.decoded_size));
    PyStructSequence_SET_ITEM(result, 1, PyLong_FromSize_t(facts.stream_size));
    PyStructSequence_SET_ITEM(result, 2, PyLong_FromSize_t(facts.trailing_size));
    PyStructSequence_SET_ITEM(result, 3, PyUnicode_FromString(end_name(facts.end)));
    if (PyErr_Occurred()) {
        Py_DECREF(result);
        return NULL;
    }
    return result;
}

static PyObject *encode(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"data", NULL};
    Py_buffer data;
    PyObject *stream;
    size_t bound;
    size_t size = 0;
    nib_status status;

    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*:encode", keywords, &data)) {
        return NULL;
    }
    bound = nib_encode_bound((size_t)data.len);
    if (bound == 0) {
        PyBuffer_Release(&data);
        return raise_status(state_of(module), NIB_SRC_TOO_LARGE);
    }
    stream = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)bound);
    if (stream == NULL) {
        PyBuffer_Release(&data);
        return NULL;
    }
    Py_BEGIN_ALLOW_THREADS
    status = nib_encode(data.buf, (size_t)data.len, PyBytes_AS_STRING(stream), bound, &size);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    if (status != NIB_OK) {
        Py_DECREF(stream);
        return raise_status(state_of(module), status);
    }
    if (_PyBytes_Resize(&stream, (Py_ssize_t)size) != 0) {
        return NULL;
    }
    return stream;
}

static PyMethodDef methods[] = {
    {"decode", (PyCFunction)(void (*)(void))decode, METH_VARARGS | METH_KEYWORDS,
     "decode(data, return_used=False, *, strict=False)\n--\n\n"
     "Decodes the stream at the start of data as nibdec does, and returns the\n"
     "decoded bytes, or with return_used=True (bytes, used): used is the number\n"
     "of bytes of data that the stream occupies, so data[used:] is what follows\n"
     "it. A refused stream raises nibdec.Error with the reason; with\n"
     "strict=True, so does one that nibdec --strict refuses: cut short, without\n"
     "an end marker, or with data after it."},
    {"info", (PyCFunction)(void (*)(void))info, METH_VARARGS | METH_KEYWORDS,
     "info(data)\n--\n\n"
     "What decode would make of data, without decoding it into bytes: a\n"
     "StreamInfo of decoded_size, stream_size (decode's used), trailing_size\n"
     "(the bytes after the stream) and end, how it ends: 'end_marker',\n"
     "'end_of_data' (after a whole token, with no end marker) or\n"
     "'inside_token' (its missing nibbles decode as 0). A refused stream\n"
     "raises nibdec.Error with the reason."},
    {"encode", (PyCFunction)(void (*)(void))encode, METH_VARARGS | METH_KEYWORDS,
     "encode(data)\n--\n\n"
     "The smallest stream that decodes to data (at most 65,536 bytes), the\n"
     "bytes that nibenc writes. A larger input raises nibdec.Error."},
    {NULL, NULL, 0, NULL}};

static PyStructSequence_Field stream_info_fields[] = {
    {"decoded_size", "the bytes the stream decodes to"},
    {"stream_size", "the bytes of data the stream occupies"},
    {"trailing_size", "the bytes of data after the stream"},
    {"end", "how it ends: 'end_marker', 'end_of_data' or 'inside_token'"},
    {NULL, NULL}};

/* Named as the package offers it, so that its repr and pickle name
 * nibdec.StreamInfo. */
static PyStructSequence_Desc stream_info_description = {
    "nibdec.StreamInfo", "What nibdec.info tells of a stream.", stream_info_fields, 4};

static int exec_module(PyObject *module)
{
    module_state *state = state_of(module);

    state->error = PyErr_NewExceptionWithDoc("nibdec.Error", "A stream refused, or an input too large to encode.",
                                             PyExc_ValueError, NULL);
    if (state->error == NULL) {
        return -1;
    }
    /* PyModule_AddObject takes a reference only where it succeeds; the
     * state keeps its own. */
    Py_INCREF(state->error);
    if (PyModule_AddObject(module, "Error", state->error) != 0) {
        Py_DECREF(state->error);
        return -1;
    }
    state->stream_info_type = PyStructSequence_NewType(&stream_info_description);
    if (state->stream_info_type == NULL) {
        return -1;
    }
    if (PyModule_AddType(module, state->stream_info_type) != 0) {
        return -1;
    }
    return PyModule_AddStringConstant(module, "__version__", nib_version_string());
}

static int traverse_module(PyObject *module, visitproc visit, void *arg)
{
    module_state *state = state_of(module);
    /* The state is not there yet where the module is traversed before its
     * exec slot has run. */
    if (state != NULL) {
        Py_VISIT(state->error);
        Py_VISIT(state->stream_info_type);
    }
    return 0;
}

static int clear_module(PyObject *module)
{
    module_state *state = state_of(module);
    if (state != NULL) {
        Py_CLEAR(state->error);
        Py_CLEAR(state->stream_info_type);
    }
    return 0;
}

static void free_module(void *module)
{
    clear_module((PyObject *)module);
}

/* No state is shared between module objects, and the library is safe from
 * many threads at once, so each interpreter may run with a GIL of its own,
 * and a build of Python without a GIL needs none for this module. */
static PyModuleDef_Slot slots[] = {
    {Py_mod_exec, (void *)exec_module},
#if PY_VERSION_HEX >= 0x030C0000
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
#if PY_VERSION_HEX >= 0x030D0000
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, NULL}};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "nibdec._nibdec",
    "Decoder and optimal encoder for the nibble stream format of nibdec and nibenc.",
    sizeof(module_state),
    methods,
    slots,
    traverse_module,
    clear_module,
    free_module};

PyMODINIT_FUNC PyInit__nibdec(void)
{
    return PyModuleDef_Init(&module_definition);
}
