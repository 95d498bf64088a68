#include "pictures/post_processor_list.h"

void FreePostProcessorList(VnList *list)
{
    while (!VnIsListEmpty(list)) {
        VnNode *object = list->head;
        VnSendMsg(object, 19, 0);
        // A class that does not unlink itself must not make this loop spin.
        if (list->head == object)
            VnRemove(object);
        VnSendMsg(object, 2, 0);
    }
}
