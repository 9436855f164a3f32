/* The Python module nibdec over the C API:
 *
 *   nibdec.decode(data, return_used=False) -> bytes, or (bytes, used)
 *   nibdec.encode(data) -> bytes
 *
 * data is any bytes-like object. A refused stream, or an input too large to
 * encode, raises nibdec.Error (a ValueError) whose message is the status's
 * text; memory running out raises MemoryError. Both calls let other Python
 * threads run while they work. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <nibdec.h>

/* Created once by PyInit_nibdec and shared by all calls; raise_status needs it to be set. */
static PyObject *nibdec_error;

/* The exception for a status other than NIB_OK, set; returns NULL. */
static PyObject *raise_status(nib_status status)
{
    /* Sets a Python exception, so it must run with the GIL held: callers reach it only after
       Py_END_ALLOW_THREADS. */
    PyErr_SetString(status == NIB_OUT_OF_MEMORY ? PyExc_MemoryError : nibdec_error, nib_status_string(status));
    return NULL;
}

/* A stream decodes to 65,536 bytes at most. */
enum { MOST_DECODED = 65536 };

/* Decodes into a raw block, then copies the result into a bytes object of the exact size. The
   status is tested before `decoded`, because a refused stream also leaves `decoded` NULL but with
   no exception set yet. */
static PyObject *decode(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"data", "return_used", NULL};
    Py_buffer data;
    int return_used = 0;
    PyObject *decoded;
    size_t size = 0;
    size_t used = 0;
    void *workspace;
    unsigned char *out;
    nib_status status;
    (void)module;

    /* "y*" holds the caller's buffer, so each path after a successful parse has to release it. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|p:decode", keywords, &data, &return_used)) {
        return NULL;
    }
    /* One block holds the workspace with the output behind it, so a single free covers both. */
    workspace = PyMem_RawMalloc(nib_workspace_size() + MOST_DECODED);
    if (workspace == NULL) {
        PyBuffer_Release(&data);
        return PyErr_NoMemory();
    }
    out = (unsigned char *)workspace + nib_workspace_size();
    /* The held buffer keeps data.buf valid while other threads run. No Python object may be
       touched until the matching macro, and no return may leave the block between the two. */
    Py_BEGIN_ALLOW_THREADS
    status = nib_decode(workspace, data.buf, (size_t)data.len, out, MOST_DECODED, &size, &used);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    decoded = status == NIB_OK ? PyBytes_FromStringAndSize((const char *)out, (Py_ssize_t)size) : NULL;
    PyMem_RawFree(workspace);
    if (status != NIB_OK) {
        return raise_status(status);
    }
    if (decoded == NULL || !return_used) {
        return decoded;
    }
    /* "N" hands the reference to the tuple; "O" would add another and leak this one. "n" reads a
       Py_ssize_t, hence the cast. */
    return Py_BuildValue("(Nn)", decoded, (Py_ssize_t)used);
}

/* Encodes straight into a bytes object allocated at the upper bound, then shrinks it to the size
   written, which avoids a second copy of the stream. */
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
    /* A bound of 0 is how an input too large to encode shows up, before anything is allocated. */
    bound = nib_encode_bound((size_t)data.len);
    if (bound == 0) {
        PyBuffer_Release(&data);
        return raise_status(NIB_SRC_TOO_LARGE);
    }
    /* A NULL source leaves the contents uninitialised. Writing into the object is allowed only
       while nothing else refers to it. */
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
    /* On failure this call has already freed the object, set `stream` to NULL and raised
       MemoryError, so nothing is left to release. */
    if (_PyBytes_Resize(&stream, (Py_ssize_t)size) != 0) {
        return NULL;
    }
    return stream;
}

/* decode takes a third argument for keywords, so it is cast to the table's type; METH_KEYWORDS
   makes the interpreter call it with all three. The entry of NULLs ends the table. */
static PyMethodDef methods[] = {
    {"decode", (PyCFunction)(void (*)(void))decode, METH_VARARGS | METH_KEYWORDS,
     "decode(data, return_used=False)\n--\n\n"
     "Decodes the stream at the start of data as nibdec does, and returns the\n"
     "decoded bytes, or with return_used=True (bytes, used): used is the number\n"
     "of bytes of data that the stream occupies, so data[used:] is what follows\n"
     "it. A refused stream raises nibdec.Error with the reason."},
    {"encode", encode, METH_VARARGS,
     "encode(data)\n--\n\n"
     "The smallest stream that decodes to data (at most 65,536 bytes), the\n"
     "bytes that nibenc writes. A larger input raises nibdec.Error."},
    {NULL, NULL, 0, NULL}};

/* The size of -1 says that the module keeps its state in globals, here nibdec_error, and does not
   support sub-interpreters. */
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
    /* PyModule_AddObject takes over the reference only when it succeeds, so on failure the one
       added above is given back here. */
    if (PyModule_AddObject(module, "Error", nibdec_error) != 0) {
        Py_DECREF(nibdec_error);
        Py_DECREF(module);
        return NULL;
    }
    if (PyModule_AddStringConstant(module, "__version__", nib_version_string()) != 0) {
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
