/* The Python module nibdec over the C API:
 *
 *   nibdec.decode(data, return_used=False, *, strict=False) -> bytes, or (bytes, used)
 *   nibdec.info(data) -> StreamInfo(decoded_size, stream_size, trailing_size, end)
 *   nibdec.encode(data) -> bytes
 *
 * data is any bytes-like object. A refused stream, or an input too large to
 * encode, raises nibdec.Error (a ValueError) whose message is the status's
 * text; memory running out raises MemoryError. Both calls let other Python
 * threads run while they work. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <nibdec.h>

static PyObject *nibdec_error;
static PyTypeObject *stream_info_type;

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
static PyObject *raise_strict(const nib_stream_facts *facts)
{
    if (facts->end == NIB_END_INSIDE_TOKEN) {
        PyErr_SetString(nibdec_error, "Stream cut short: data ends inside a token");
    } else if (facts->end != NIB_END_MARKER) {
        PyErr_SetString(nibdec_error, "Stream cut short: data ends without an end marker");
    } else {
        PyErr_Format(nibdec_error, "Data after the stream: %zu bytes follow its end marker", facts->trailing_size);
    }
    return NULL;
}

static int is_strictly_whole(const nib_stream_facts *facts)
{
    return facts->end == NIB_END_MARKER && facts->trailing_size == 0;
}

/* The exception for a status other than NIB_OK, set; returns NULL. */
static PyObject *raise_status(nib_status status)
{
    PyErr_SetString(status == NIB_OUT_OF_MEMORY ? PyExc_MemoryError : nibdec_error, nib_status_string(status));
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
    (void)module;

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
        return raise_strict(&facts);
    }
    decoded = status == NIB_OK ? PyBytes_FromStringAndSize((const char *)out, (Py_ssize_t)size) : NULL;
    PyMem_RawFree(workspace);
    if (status != NIB_OK) {
        return raise_status(status);
    }
    if (decoded == NULL || !return_used) {
        return decoded;
    }
    return Py_BuildValue("(Nn)", decoded, (Py_ssize_t)used);
}

static PyObject *info(PyObject *module, PyObject *args)
{
    Py_buffer data;
    nib_stream_facts facts = {0, 0, 0, NIB_END_MARKER};
    nib_status status;
    PyObject *result;
    (void)module;

    if (!PyArg_ParseTuple(args, "y*:info", &data)) {
        return NULL;
    }
    Py_BEGIN_ALLOW_THREADS
    status = nib_stream_info(data.buf, (size_t)data.len, &facts);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    if (status != NIB_OK) {
        return raise_status(status);
    }
    result = PyStructSequence_New(stream_info_type);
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

static PyObject *encode(PyObject *module, PyObject *args)
{
    Py_buffer data;
    PyObject *stream;
    size_t bound;
    size_t size = 0;
    nib_status status;
    (void)module;

    if (!PyArg_ParseTuple(args, "y*:encode", &data)) {
        return NULL;
    }
    bound = nib_encode_bound((size_t)data.len);
    if (bound == 0) {
        PyBuffer_Release(&data);
        return raise_status(NIB_SRC_TOO_LARGE);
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
        return raise_status(status);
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
    {"info", info, METH_VARARGS,
     "info(data)\n--\n\n"
     "What decode would make of data, without decoding it into bytes: a\n"
     "StreamInfo of decoded_size, stream_size (decode's used), trailing_size\n"
     "(the bytes after the stream) and end, how it ends: 'end_marker',\n"
     "'end_of_data' (after a whole token, with no end marker) or\n"
     "'inside_token' (its missing nibbles decode as 0). A refused stream\n"
     "raises nibdec.Error with the reason."},
    {"encode", encode, METH_VARARGS,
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

static PyStructSequence_Desc stream_info_description = {
    "nibdec.StreamInfo", "What nibdec.info tells of a stream.", stream_info_fields, 4};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "nibdec",
    "Decoder and optimal encoder for the nibble stream format of nibdec and nibenc.", -1, methods,
    NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit_nibdec(void)
{
    PyObject *module = PyModule_Create(&module_definition);
    if (module == NULL) {
        return NULL;
    }
    nibdec_error = PyErr_NewExceptionWithDoc("nibdec.Error", "A stream refused, or an input too large to encode.",
                                             PyExc_ValueError, NULL);
    if (nibdec_error == NULL) {
        Py_DECREF(module);
        return NULL;
    }
    /* The module's reference; nibdec_error keeps its own. */
    Py_INCREF(nibdec_error);
    if (PyModule_AddObject(module, "Error", nibdec_error) != 0) {
        Py_DECREF(nibdec_error);
        Py_DECREF(module);
        return NULL;
    }
    stream_info_type = PyStructSequence_NewType(&stream_info_description);
    if (stream_info_type == NULL) {
        Py_DECREF(module);
        return NULL;
    }
    Py_INCREF(stream_info_type);
    if (PyModule_AddObject(module, "StreamInfo", (PyObject *)stream_info_type) != 0) {
        Py_DECREF(stream_info_type);
        Py_DECREF(module);
        return NULL;
    }
    if (PyModule_AddStringConstant(module, "__version__", nib_version_string()) != 0) {
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
