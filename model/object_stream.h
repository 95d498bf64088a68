// The object stream of a "QOBJ" chunk: one scene object with its whole
// subtree, each node a header, an optional primitive header with the
// object's colour, the geometry body of its type and its tag list. The
// readers rebuild the tree; the writers produce the same form.
#ifndef VORN_MODEL_OBJECT_STREAM_H
#define VORN_MODEL_OBJECT_STREAM_H

#include <cstdio>

struct ObjectNode;

// Presence bits of a node header.
enum : unsigned {
    OBJ_HAS_NEXT = 1,
    OBJ_HAS_CHILDREN = 2,
    OBJ_HAS_PRIM = 4,
    OBJ_HAS_TAGS = 8,
};

// Deepest subtree a stream may hold; deeper ones fail the read.
constexpr int kMaxObjectTreeDepth = 200;

// Reads one node and its subtree into *address: 1, or 0 leaving the part
// read in place for the caller to free with ObjFree.
int ObjReadTree(ObjectNode **address, FILE *stream);
// Reads nodes into the chain at *address while the last one read says a
// sibling follows.
int ObjReadSiblings(ObjectNode **address, FILE *stream);
// Header, primitive header, body, tag list and method binding of one node.
int ObjReadNode(ObjectNode **address, FILE *stream);
int ObjReadHeader(ObjectNode **address, FILE *stream);
int ObjReadPrimHeader(ObjectNode **address, FILE *stream);
// The node's description from the body of its type.
int PrimRead(ObjectNode *node, FILE *stream);
// Reads and drops the legacy block.
int PrimSkipExtra(ObjectNode *node, FILE *stream);
// Sets `tool` from the tag "SMTH"; returns the method id.
int ObjBindMethod(ObjectNode *node);

int ObjWriteTree(FILE *stream, ObjectNode *node);
int ObjWriteSiblings(FILE *stream, ObjectNode *node);
int ObjWriteNode(FILE *stream, ObjectNode *node);
int ObjWriteHeader(FILE *stream, ObjectNode *node);
int ObjWritePrimHeader(FILE *stream, ObjectNode *node);
int PrimWrite(FILE *stream, ObjectNode *node);
// Writes nothing: the writers produce no legacy block (and clear its flag).
int PrimWriteExtra(FILE *stream, ObjectNode *node);

#endif
